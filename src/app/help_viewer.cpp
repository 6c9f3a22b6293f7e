#include "app/help_viewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/dialog_service.h"
#include "app/program_icon.h"

QString DesktopHelpViewer::Locate(const QString& fileName) {
  const QString folders[] = {QCoreApplication::applicationDirPath(), QDir::currentPath()};
  for (const QString& folder : folders) {
    const QFileInfo info(QDir(folder), fileName);
    if (info.isFile()) return info.absoluteFilePath();
  }
  return {};
}

void DesktopHelpViewer::ShowContents(QWidget* parent, const QString& fileName) {
  const QString path = Locate(fileName);
  if (path.isEmpty()) {
    dialogs_.ShowInformation(parent, QStringLiteral("The help file \"%1\" was not found.").arg(fileName));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    dialogs_.ShowInformation(parent, QStringLiteral("No program opens the help file \"%1\".").arg(fileName));
}

void DesktopHelpViewer::ShowEnglishHelp(QWidget* parent) {
  if (window_ == nullptr) {
    auto* window = new QDialog(parent);
    window_ = window;
    window->setObjectName(QStringLiteral("EnglishHelp"));
    window->setWindowTitle(QStringLiteral("The Corvanta - English Help"));
    auto* layout = new QVBoxLayout(window);
    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("HelpText"));
    browser->setOpenExternalLinks(false);
    InitWindowResources();
    QFile page(QStringLiteral(":/help/english.html"));
    if (page.open(QIODevice::ReadOnly)) browser->setHtml(QString::fromUtf8(page.readAll()));
    layout->addWidget(browser);
    window->resize(620, 560);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}
