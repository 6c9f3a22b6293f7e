/*
 * Shows help from one of two sources. A file found on disk goes to the desktop's handler;
 * otherwise a page built into the program may be shown in a dialog that is created once and
 * reused. ShowContents chooses between them, and ShowPage keeps the dialog, its browser and the
 * loaded page's path in step.
 */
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

namespace {

// The program's own pages and the help files they stand in for.
struct OwnPage {
  const char* HelpFile;  // "" for the English page, which no file names
  const char* Resource;
  const char* Title;     // UTF-8
};

const OwnPage kOwnPages[] = {
    {"", ":/help/english.html", "The Corvanta - English Help"},
    {"Lumtavru.hlp", ":/help/russian.html", "The Corvanta - Справка"},
    {"Lumtavpl.hlp", ":/help/polish.html", "The Corvanta - Pomoc"},
};

// The match is exact, including case; null means the program has no page to stand in for that
// file.
const OwnPage* PageForFile(const QString& fileName) {
  for (const OwnPage& p : kOwnPages)
    if (QLatin1String(p.HelpFile) == fileName) return &p;
  return nullptr;
}

}  // namespace

QString DesktopHelpViewer::Locate(const QString& fileName) {
  // The order matters: a copy beside the program wins over one in the working folder.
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
    // An empty name skips the program's own pages and ends in the message box.
    const OwnPage* own = fileName.isEmpty() ? nullptr : PageForFile(fileName);
    if (own != nullptr) {
      ShowPage(parent, QString::fromLatin1(own->Resource), QString::fromUtf8(own->Title));
      return;
    }
    dialogs_.ShowInformation(parent, QStringLiteral("The help file \"%1\" was not found.").arg(fileName));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    dialogs_.ShowInformation(parent, QStringLiteral("No program opens the help file \"%1\".").arg(fileName));
}

void DesktopHelpViewer::ShowEnglishHelp(QWidget* parent) {
  const OwnPage& english = kOwnPages[0];
  ShowPage(parent, QString::fromLatin1(english.Resource), QString::fromUtf8(english.Title));
}

void DesktopHelpViewer::ShowPage(QWidget* parent, const QString& page, const QString& title) {
  // The QPointer turns null when the dialog is destroyed, for instance with its parent. The
  // browser dies with it, so both are made anew here before browser_ is used again.
  if (window_ == nullptr) {
    auto* window = new QDialog(parent);
    window_ = window;
    window->setObjectName(QStringLiteral("HelpWindow"));
    auto* layout = new QVBoxLayout(window);
    browser_ = new QTextBrowser(window);
    browser_->setObjectName(QStringLiteral("HelpText"));
    browser_->setOpenExternalLinks(false);
    layout->addWidget(browser_);
    window->resize(620, 560);
    // A new browser is blank; forgetting the old page makes the check below load it even when the
    // same page is asked for.
    page_.clear();
  }
  // Asking again for the loaded page skips setHtml, which would scroll the reader back to the top.
  if (page != page_) {
    InitWindowResources();
    QFile file(page);
    if (file.open(QIODevice::ReadOnly)) browser_->setHtml(QString::fromUtf8(file.readAll()));
    page_ = page;
  }
  window_->setWindowTitle(title);
  window_->show();
  // An open window may lie behind others, where show() alone changes nothing.
  window_->raise();
  window_->activateWindow();
}
