#pragma once
// The help layer: opens a named help file at its contents topic, and shows
// the program's own English help page. Tests give a recording fake.

#include <QPointer>
#include <QString>

class DialogService;
class QDialog;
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
// folder, and opens it with the desktop's handler for its type; a file found
// nowhere is reported in a message box naming it. The English page is a
// help window of the program's own.
class DesktopHelpViewer : public HelpViewer {
 public:
  explicit DesktopHelpViewer(DialogService& dialogs) : dialogs_(dialogs) {}
  void ShowContents(QWidget* parent, const QString& fileName) override;
  void ShowEnglishHelp(QWidget* parent) override;

  // Where ShowContents finds fileName; empty when nowhere.
  static QString Locate(const QString& fileName);

 private:
  DialogService& dialogs_;
  QPointer<QDialog> window_;  // the English help window, made on first use
};
