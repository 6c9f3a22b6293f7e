// corvanta-run: runs a pondon configuration without a window.

#include <QCoreApplication>
#include <QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "batch/options.h"
#include "batch/run.h"
#include "core/version.h"

namespace {

// Qt's own notes (about the session, fonts, ...) are not the runner's
// business; only its failures are worth a line.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "corvanta-run: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvanta::batch;
  qInstallMessageHandler(QtMessage);
  QCoreApplication::setApplicationName(QStringLiteral("corvanta-run"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(corvanta::PackageVersion));
  // One character per byte: file names that are not UTF-8 pass through.
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLatin1(argv[i]);
  const ParsedCommandLine parsed = ParseCommandLine(args);
  switch (parsed.What) {
    case ParsedCommandLine::Kind::Help:
    case ParsedCommandLine::Kind::Version:
      return WriteStandardOutput(parsed.Text + "\n", stderr) ? ExitDone : ExitWriteFailed;
    case ParsedCommandLine::Kind::Error:
      std::fprintf(stderr, "corvanta-run: %s\n", parsed.Text.c_str());
      return ExitBadUsageOrInput;
    case ParsedCommandLine::Kind::Run:
      break;
  }
  // Slot numbers need fonts, which need the GUI application; it never opens
  // a window. Everything else needs only the core application. Qt sees no
  // arguments but the program name.
  int qtArgc = 1;
  std::unique_ptr<QCoreApplication> app;
  if (parsed.Options.Numbers) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(qtArgc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(qtArgc, argv);
  }
  try {
    return RunBatch(parsed.Options, stdout, stderr, ::isatty(STDERR_FILENO) != 0 && !parsed.Options.Quiet);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvanta-run: %s\n", e.what());
    return ExitWriteFailed;
  }
}
