#pragma once
// The help layer: opens a named help file at its contents topic, and shows
// the program's own help pages. Tests give a recording fake.

#include <QPointer>
#include <QString>

class DialogService;
class QDialog;
class QTextBrowser;
class QWidget;

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Shows the contents topic of the help file named without a directory.
  virtual void ShowContents(QWidget* parent, const QString& fileName) = 0;
  // Shows the English help page.
  virtual void ShowEnglishHelp(QWidget* parent) = 0;
};

// The desktop's: looks for the file beside the program, then in the working
// folder, and opens it with the desktop's handler for its type. Where the
// Russian or the Polish help file (Lumtavru.hlp, Lumtavpl.hlp) is found
// nowhere, the program's own help page in that language is shown instead;
// any other file found nowhere is reported in a message box naming it. The
// program's own pages share one help window.
class DesktopHelpViewer : public HelpViewer {
 public:
  explicit DesktopHelpViewer(DialogService& dialogs) : dialogs_(dialogs) {}
  void ShowContents(QWidget* parent, const QString& fileName) override;
  void ShowEnglishHelp(QWidget* parent) override;

  // Where ShowContents finds fileName; empty when nowhere.
  static QString Locate(const QString& fileName);

 private:
  // The help window, made on first use, showing the page (a resource path).
  void ShowPage(QWidget* parent, const QString& page, const QString& title);

  DialogService& dialogs_;
  QPointer<QDialog> window_;  // the help window of the program's own pages
  QTextBrowser* browser_ = nullptr;
  QString page_;              // the page it shows
};
