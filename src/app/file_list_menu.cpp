/*
 * Rebuilds a submenu from a list of paths. ItemText makes the label, while the action keeps the
 * untouched path in its data, its tips and the callback's capture, so a shortened label never
 * affects which file opens.
 */
#include "app/file_list_menu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>

namespace {

// Items no wider than this; a longer name loses its middle.
constexpr int kMaxItemWidth = 420;

QString ItemText(QMenu* menu, const QString& file, int number, FileItemText text) {
  if (text == FileItemText::FileName) return QFileInfo(file).fileName().replace('&', QStringLiteral("&&"));
  QString shown = QDir::toNativeSeparators(file);
  const QString home = QDir::homePath();
  // The slash keeps a sibling folder whose name merely begins like the home folder from matching.
  if (shown.startsWith(home + '/')) shown = '~' + shown.mid(home.size());
  shown = QFontMetrics(menu->font()).elidedText(shown, Qt::ElideMiddle, kMaxItemWidth);
  // Ampersands are doubled after eliding, so the width counts only visible characters and no pair
  // is cut.
  return QStringLiteral("&%1 ").arg(number) + shown.replace('&', QStringLiteral("&&"));
}

}  // namespace

void FillFileListMenu(QMenu* menu, const QStringList& files, FileItemText text, const QString& empty,
                      const std::function<void(const QString&)>& open) {
  menu->clear();
  if (files.isEmpty()) {
    menu->addAction(empty)->setEnabled(false);
    return;
  }
  int number = 0;
  for (const QString& file : files) {
    QAction* item = menu->addAction(ItemText(menu, file, ++number, text));
    item->setData(file);
    item->setToolTip(file);
    item->setStatusTip(file);
    item->setEnabled(QFileInfo(file).isFile());
    QObject::connect(item, &QAction::triggered, menu, [open, file] { open(file); });
  }
}
