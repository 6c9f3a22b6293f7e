#pragma once
// The window program's command line: corvanta [options] [--] [FILE.zel],
// --help, --version.
//
// The arguments come as the system's bytes, one character per byte (each
// argv[i] through QString::fromLatin1, as the runner takes its own), so that
// a file name that is not UTF-8 reaches the core unchanged; the texts made of
// them (an error naming an option) are in that form too: toLatin1() gives
// their bytes back. Options are words after one dash or two ("-h", "-help",
// "--help" alike); a word that is no option is an error naming it, with a
// hint that a file whose name begins with a dash goes after "--".

#include <QString>
#include <QStringList>
#include <string>

struct ProgramCommandLine {
  enum class Kind { Run, Help, Version, Error } What = Kind::Error;
  std::string File;  // Kind::Run: the configuration to open after start-up (bytes), or empty
  QString Text;      // the help or version text, or the one-line error
};

// args[0] is the program name. Qt's own options (-platform, -style, ...)
// must be gone already (as QApplication takes them out of argv), except for
// the first look, before the application exists, which only asks for Help or
// Version: then an option it does not know is no error.
ProgramCommandLine ParseProgramCommandLine(const QStringList& args, bool firstLook = false);
