// The program: the application titled "The Corvanta", the main window (whose
// creation runs the start-up), the editor dialog, the About box, then the event loop.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/about_box.h"
#include "app/dialog_service.h"
#include "app/edit_dialog.h"
#include "app/main_window.h"
#include "app/program_icon.h"
#include "core/world_state.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("The Corvanta"));
  QApplication::setWindowIcon(ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("corvanta"));  // data/corvanta.desktop

  const QString configDir =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
      QStringLiteral("/corvanta");
  QDir().mkpath(configDir);
  const QString startFile = configDir + QStringLiteral("/Start.048");

  static corvanta::WorldState world;  // the one world of the program
  QtDialogService dialogs;
  TMainForm mainForm(world, dialogs, startFile);
  TEditDlg editDlg(world, dialogs, startFile, &mainForm);
  mainForm.setEditDialog(&editDlg);
  TAboutBox aboutBox(&mainForm);
  mainForm.setAboutBox(&aboutBox);
  mainForm.show();
  return QApplication::exec();
}
