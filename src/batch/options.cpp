#include "batch/options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include "core/errors.h"
#include "core/number_text.h"

namespace corvanta::batch {

namespace {

const char* const Description =
    "Runs a pondon configuration (a .zel file) for a number of steps without a window,\n"
    "and writes what was asked for: the final configuration, a table of every step,\n"
    "the final listing, a picture of the run or one picture per step.\n"
    "\n"
    "The time step, annihilation and the annihilation distance come from the file\n"
    "(--dt replaces the time step). Numbers on the command line and in the outputs\n"
    "use \".\" as the decimal separator.\n"
    "\n"
    "--csv writes the header step,slot,x,y,z,v,u,w, then one row per live slot\n"
    "after step 0 and after every K-th step (--every): position x, y, z and\n"
    "velocity v, u, w, in the program's 15-digit format or, with --digits 21, in\n"
    "enough digits to read each value back exactly.\n"
    "--listing prints the listing table (49 rows of 6 tab-separated cells: the\n"
    "header, then slot, A, B, X, Y, Z; empty cells for a slot that is not live).\n"
    "--png draws the run as the window does (scale 120, zero angles, centred,\n"
    "black background): the final pondons as lime points and the path of every\n"
    "pondon as a dim green trail; --numbers writes the slot numbers beside them.\n"
    "--frames writes one such picture, without trails, after step 0 and every\n"
    "K-th step, as DIR/frame-000000.png, frame-000001.png, ... (for a video tool).\n"
    "Every file is written whole or not at all.\n"
    "\n"
    "A progress bar (steps done, steps per second, time left) goes to standard\n"
    "error when it is a terminal, unless -q is given.\n"
    "\n"
    "Exit codes: 0 done; 2 bad usage or input (a bad option value, a missing,\n"
    "unreadable or short file); 1 an output could not be written; 3 an arithmetic\n"
    "error at step k: the message names the step and the error, and the outputs\n"
    "receive the state after step k-1.";

bool ParseCount(const QString& text, std::int64_t minimum, std::int64_t& out) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(text).hasMatch()) return false;
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  if (!ok || v < minimum) return false;
  out = v;
  return true;
}

std::optional<Formula> ParseFormula(const QString& text) {
  const QString t = text.toUpper();
  if (t == QLatin1String("E")) return Formula::E;
  if (t == QLatin1String("P")) return Formula::P;
  if (t == QLatin1String("SE")) return Formula::SE;
  if (t == QLatin1String("SP")) return Formula::SP;
  if (t == QLatin1String("ZERO")) return Formula::Zero;
  return std::nullopt;
}

constexpr int MaxPictureSide = 16384;

}  // namespace

ParsedCommandLine ParseCommandLine(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(Description));
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
  const QCommandLineOption steps({"n", "steps"}, "Steps to run (default 1000; 0 writes the input back unchanged).", "N", "1000");
  const QCommandLineOption formula({"f", "formula"}, "Pair formula: E, P, SE, SP or zero (default E).", "E|P|SE|SP|zero", "E");
  const QCommandLineOption dt("dt", "Time step in force instead of the file's.", "X");
  const QCommandLineOption output({"o", "output"}, "Write the final configuration (the input's filler bytes are kept).", "FILE");
  const QCommandLineOption csv("csv", "Write every live slot's position and velocity after every K-th step.", "FILE");
  const QCommandLineOption every("every", "K for --csv and --frames (default 1).", "K", "1");
  const QCommandLineOption digits("digits", "Digits of the CSV numbers: 15 (default) or 21 (exact).", "15|21", "15");
  const QCommandLineOption listing("listing", "Print the final listing table on standard output.");
  const QCommandLineOption png("png", "Write a picture of the run.", "FILE");
  const QCommandLineOption size("size", "Picture size (default 596x203).", "WxH", "596x203");
  const QCommandLineOption numbers("numbers", "Label the pondons with their slot numbers.");
  const QCommandLineOption frames("frames", "Write a picture after every K-th step into DIR.", "DIR");
  const QCommandLineOption quiet({"q", "quiet"}, "No progress bar.");
  for (const auto* o : {&help, &version, &steps, &formula, &dt, &output, &csv, &every, &digits, &listing, &png, &size,
                        &numbers, &frames, &quiet})
    parser.addOption(*o);
  parser.addPositionalArgument("INPUT.zel", "The configuration to run.");

  ParsedCommandLine result;
  auto fail = [&](const QString& message) {
    result.What = ParsedCommandLine::Kind::Error;
    result.Text = message.toStdString();
    return result;
  };
  if (!parser.parse(args)) return fail(parser.errorText());
  if (parser.isSet(help)) {
    result.What = ParsedCommandLine::Kind::Help;
    // The usage line names the program even where no application object exists yet.
    result.Text = parser.helpText()
                      .replace(QLatin1String("<executable_name>"), QCoreApplication::applicationName())
                      .toStdString();
    return result;
  }
  if (parser.isSet(version)) {
    result.What = ParsedCommandLine::Kind::Version;
    result.Text = (QCoreApplication::applicationName() + ' ' + QCoreApplication::applicationVersion())
                      .toStdString();
    return result;
  }

  RunOptions& o = result.Options;
  const QStringList inputs = parser.positionalArguments();
  if (inputs.isEmpty()) return fail("No input file given (see --help)");
  if (inputs.size() > 1) return fail("More than one input file given: " + inputs.join(' '));
  o.Input = inputs.first().toStdString();

  if (!ParseCount(parser.value(steps), 0, o.Steps))
    return fail("Bad value for --steps: '" + parser.value(steps) + "' (a whole number, 0 or more)");
  const auto law = ParseFormula(parser.value(formula));
  if (!law) return fail("Bad value for --formula: '" + parser.value(formula) + "' (E, P, SE, SP or zero)");
  o.Law = *law;
  if (parser.isSet(dt)) {
    try {
      o.TimeStep = TextToReal(parser.value(dt).toStdString(), '.');
    } catch (const ConversionError& e) {
      return fail(QString("Bad value for --dt: ") + e.what());
    }
  }
  if (!ParseCount(parser.value(every), 1, o.Every))
    return fail("Bad value for --every: '" + parser.value(every) + "' (a whole number, 1 or more)");
  const QString d = parser.value(digits);
  if (d == QLatin1String("15")) {
    o.Digits = 15;
  } else if (d == QLatin1String("21")) {
    o.Digits = 21;
  } else {
    return fail("Bad value for --digits: '" + d + "' (15 or 21)");
  }
  static const QRegularExpression sizePattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
  const auto m = sizePattern.match(parser.value(size));
  const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
  const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
  if (w < 1 || h < 1 || w > MaxPictureSide || h > MaxPictureSide)
    return fail("Bad value for --size: '" + parser.value(size) + "' (WxH, each 1 to " +
                QString::number(MaxPictureSide) + ")");
  o.Width = w;
  o.Height = h;

  auto path = [&](const QCommandLineOption& opt) -> std::optional<std::string> {
    if (!parser.isSet(opt)) return std::nullopt;
    return parser.value(opt).toStdString();
  };
  o.Output = path(output);
  o.Csv = path(csv);
  o.Png = path(png);
  o.Frames = path(frames);
  for (const auto& [name, value] : {std::pair{"--output", &o.Output}, std::pair{"--csv", &o.Csv},
                                    std::pair{"--png", &o.Png}, std::pair{"--frames", &o.Frames}}) {
    if (*value && (*value)->empty()) return fail(QString("Empty file name for ") + name);
  }
  o.Listing = parser.isSet(listing);
  o.Numbers = parser.isSet(numbers);
  o.Quiet = parser.isSet(quiet);
  result.What = ParsedCommandLine::Kind::Run;
  return result;
}

}  // namespace corvanta::batch
