/*
 * Turns the argument list into one answer: run, help, version or error. Help is looked at first,
 * then version, and only then are mistakes reported, so a help request wins over a wrong option
 * beside it. Nothing is printed and the process is not ended here; the answer is only returned.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "core/version.h"

namespace {

const char* const kDescription =
    "The Corvanta: simulates and shows the motion of up to 48 pondons in three\n"
    "dimensions. With FILE, the program opens that configuration after start-up,\n"
    "as File > Open does, and the start file then names it.";

ProgramCommandLine Answer(ProgramCommandLine::Kind kind, const QString& text) {
  ProgramCommandLine result;
  result.What = kind;
  result.Text = text;
  return result;
}

}  // namespace

ProgramCommandLine ParseProgramCommandLine(const QStringList& args, bool firstLook) {
  using Kind = ProgramCommandLine::Kind;
  QCommandLineParser parser;
  // "-dash.zel" is one word, never the letters -d -a -s -h ...
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("FILE.zel"), QStringLiteral("The configuration to open."),
                               QStringLiteral("[FILE.zel]"));
  // parse() reports failure by its return value, where process() would print and exit; options it
  // knows stay set even when another word is wrong.
  const bool parsed = parser.parse(args);
  if (parser.isSet(help)) {
    // The usage line names the program as it is installed, whatever started it.
    QString text = parser.helpText();
    text.replace(0, text.indexOf('\n'), QStringLiteral("Usage: corvanta [options] [FILE.zel]"));
    return Answer(Kind::Help, text);
  }
  if (parser.isSet(version))
    return Answer(Kind::Version, QString::fromStdString(corvanta::VersionLine("corvanta")));
  // No file is given in this answer: Qt's own options may still be in the list, and in "-style
  // fusion" the second word would pass for a file.
  if (firstLook) return Answer(Kind::Run, {});
  if (!parsed) {
    QString text = parser.errorText();
    if (!parser.unknownOptionNames().isEmpty())
      text += QStringLiteral(" A file whose name begins with '-' goes after --: corvanta -- FILE.zel");
    return Answer(Kind::Error, text);
  }
  const QStringList files = parser.positionalArguments();
  // A file name with an unquoted blank arrives as two words and ends here.
  if (files.size() > 1)
    return Answer(Kind::Error, QStringLiteral("More than one file given: ") + files.join(' '));
  ProgramCommandLine result = Answer(Kind::Run, {});
  // Undoes the caller's fromLatin1 byte for byte: byte 0xE9 came in as U+00E9 and leaves as 0xE9.
  if (!files.isEmpty()) result.File = files.first().toLatin1().toStdString();
  return result;
}
