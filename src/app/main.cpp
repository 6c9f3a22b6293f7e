// The program: the application titled "The Corvanta", the main window (whose
// creation runs the start-up), the editor dialog, the About box, then the
// event loop; a configuration named on the command line is opened once the
// window is up, as File > Open opens it; a termination signal closes the
// window as File > Exit does.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// The arguments one character per byte (see command_line.h).
QStringList ArgumentBytes(int argc, char* argv[]) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLatin1(argv[i]);
  return args;
}

// The file's full name, in bytes, so that the start file names it wherever
// the next start is.
std::string FullName(const std::string& file) {
  if (file.empty() || file.front() == '/') return file;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? file : (here / file).string();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnsweredAtOnce(ParseProgramCommandLine(ArgumentBytes(argc, argv), true))) return 0;

  QApplication app(argc, argv);  // takes its own options out of argv
  QApplication::setApplicationName(QStringLiteral("The Corvanta"));
  QApplication::setWindowIcon(ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.corvanta.Corvanta"));  // data/io.github.corvanta.Corvanta.desktop
  const ProgramCommandLine line = ParseProgramCommandLine(ArgumentBytes(argc, argv));
  if (line.What == ProgramCommandLine::Kind::Error) {
    std::fprintf(stderr, "corvanta: %s\n", line.Text.toLatin1().constData());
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
  if (!line.File.empty()) {
    const QString file = ShownFileName(FullName(line.File));
    QTimer::singleShot(0, &mainForm, [&mainForm, file] { mainForm.OpenNamedFile(file); });
  }
  return QApplication::exec();
}
