// The program: the application titled "The Corvanta", the main window (whose
// creation runs the start-up), the editor dialog, the About box, then the
// event loop; a configuration named on the command line is opened once the
// window is up, as File > Open opens it; a termination signal closes the
// window as File > Exit does.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "app/about_box.h"
#include "app/command_line.h"
#include "app/dialog_service.h"
#include "app/edit_dialog.h"
#include "app/file_names.h"
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app/termination_signals.h"
#include "core/start_file.h"
#include "core/world_state.h"

namespace {

// --help and --version need no display: they are answered before the
// application starts.
bool AnsweredAtOnce(const ProgramCommandLine& line) {
  if (line.What != ProgramCommandLine::Kind::Help && line.What != ProgramCommandLine::Kind::Version)
    return false;
  std::printf("%s\n", line.Text.toLocal8Bit().constData());
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QStringList rawArgs;
  for (int i = 0; i < argc; ++i) rawArgs << QString::fromLocal8Bit(argv[i]);
  if (AnsweredAtOnce(ParseProgramCommandLine(rawArgs, true))) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("The Corvanta"));
  QApplication::setWindowIcon(ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.corvanta.Corvanta"));  // data/io.github.corvanta.Corvanta.desktop
  const ProgramCommandLine line = ParseProgramCommandLine(QCoreApplication::arguments());
  if (line.What == ProgramCommandLine::Kind::Error) {
    std::fprintf(stderr, "corvanta: %s\n", line.Text.toLocal8Bit().constData());
    return 2;
  }

  // The environment's bytes as they are; start-up makes the folders it needs.
  const QString startFile =
      ShownFileName(corvanta::DefaultStartFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));

  static corvanta::WorldState world;  // the one world of the program
  QtDialogService dialogs;
  TMainForm mainForm(world, dialogs, startFile);
  TEditDlg editDlg(world, dialogs, startFile, &mainForm);
  mainForm.setEditDialog(&editDlg);
  TAboutBox aboutBox(&mainForm);
  mainForm.setAboutBox(&aboutBox);
  CloseOnTerminationSignals(mainForm);
  mainForm.show();
  if (!line.File.isEmpty()) {
    // The full name, so that the start file names it wherever the next start is.
    const QString file = QFileInfo(line.File).absoluteFilePath();
    QTimer::singleShot(0, &mainForm, [&mainForm, file] { mainForm.OpenNamedFile(file); });
  }
  return QApplication::exec();
}
