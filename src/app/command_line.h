#pragma once
// The window program's command line: corvanta [FILE.zel], --help, --version.

#include <QString>
#include <QStringList>

struct ProgramCommandLine {
  enum class Kind { Run, Help, Version, Error } What = Kind::Error;
  QString File;  // Kind::Run: the configuration to open after start-up, or empty
  QString Text;  // the help or version text, or the one-line error
};

// args[0] is the program name. Qt's own options (-platform, -style, ...)
// must be gone already (QCoreApplication::arguments()), except for the
// first look, before the application exists, which only asks for Help or
// Version: then an option it does not know is no error.
ProgramCommandLine ParseProgramCommandLine(const QStringList& args, bool firstLook = false);
