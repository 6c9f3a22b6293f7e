/*
 * Diverts .zel drags and drops from the window's controls to two callbacks; eventFilter returns
 * true for them, so the control underneath never sees the event.
 */
#include "app/file_drop_watch.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

FileDropWatch::FileDropWatch(QWidget* window, std::function<void(QDropEvent*)> over,
                             std::function<void(QDropEvent*)> dropped)
    : QObject(window), window_(window), over_(std::move(over)), dropped_(std::move(dropped)) {}

QString FileDropWatch::DraggedConfiguration(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    // Empty for a URL that is not a local file, so web links are passed over.
    const QString file = url.toLocalFile();
    if (!file.isEmpty() && file.endsWith(QStringLiteral(".zel"), Qt::CaseInsensitive)) return file;
  }
  return {};
}

bool FileDropWatch::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Valid for all three types, since Qt's drag enter and move events derive from QDropEvent.
  auto* drop = static_cast<QDropEvent*>(event);
  if (widget == nullptr || widget->window() != window_ || DraggedConfiguration(drop->mimeData()).isEmpty())
    return false;
  if (type == QEvent::Drop)
    dropped_(drop);
  else
    over_(drop);
  return true;
}
