/*
 * Turns the argument list into a ParsedCommandLine: a help or version text, an error message, or a
 * filled RunOptions. The local Options struct declares what Qt's parser accepts; ReadInput,
 * ReadRun, ReadSize and ReadOutputs then check the values in that order and store them. Each
 * returns a Complaint, and the first one that is not empty ends the work and becomes the error
 * text. Nothing is printed and no file is opened here; the caller acts on the kind of answer.
 * Texts carry one byte per character throughout, so file names return to their original bytes.
 */
#include "batch/options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

#include "core/choice_names.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/version.h"
#include "picture/video_file.h"

namespace corvanta::batch {

namespace {

// Shown above the option list in the help. The defaults, limits and exit codes in it are written
// by hand, not taken from the declarations below, so a change to one of them has to be made in
// both places.
const char* const Description =
    "Runs a pondon configuration (a .zel file) for a number of steps without a window,\n"
    "and writes what was asked for: the final configuration, a table of every step,\n"
    "the final listing, a picture of the run or one picture per step.\n"
    "\n"
    "The time step, annihilation and the annihilation distance come from the file\n"
    "(--dt replaces the time step). Numbers on the command line and in the outputs\n"
    "use \".\" as the decimal separator.\n"
    "\n"
    "The formula is --formula's. Without --formula it is the one the input's\n"
    "commentary (INPUT with its last 4 characters replaced by .txt) names in its\n"
    "first line of the form \"Formula: SP\" (E, P, SE, SP or zero, spelled so);\n"
    "without such a line or commentary it is E. --formula always wins.\n"
    "\n"
    "--csv writes # lines naming the input, formula, integrator, precision, dt\n"
    "and K (pandas.read_csv(..., comment=\"#\") skips them), the header\n"
    "step,t,slot,x,y,z,v,u,w, then one row per live slot\n"
    "after step 0 and after every K-th step (--every): t (the steps' sizes added\n"
    "up), position x, y, z and\n"
    "velocity v, u, w, in the program's 15-digit format or, with --digits 21, in\n"
    "enough digits to read each value back exactly.\n"
    "--listing prints the listing table (49 rows of 6 tab-separated cells: the\n"
    "header, then slot, A, B, X, Y, Z; empty cells for a slot that is not live).\n"
    "--png draws the run as the window does (scale 120, zero angles, centred,\n"
    "black background): the final pondons as lime points and the path of every\n"
    "pondon as a dim green trail; when the paths leave that view, it is zoomed\n"
    "out and moved until they all fit (the run is then stepped a second time).\n"
    "--numbers writes the slot numbers beside the points, where they hide none.\n"
    "--frames writes one picture as the window draws it, without trails, after\n"
    "step 0 and every K-th step, as DIR/frame-000000.png, frame-000001.png, ...\n"
    "(for a video tool); a folder that already holds such frames is refused, so\n"
    "no old frame mixes in.\n"
    "--video writes the same pictures as a video, --fps frames a second (default\n"
    "25): FILE.mp4 as H.264, FILE.webm as VP9, made by ffmpeg (Debian's ffmpeg\n"
    "package), with a side of odd length one black row or column longer.\n"
    "Every file is written whole; one that cannot be is reported and the old file\n"
    "kept. Pipes and devices (/dev/stdout) are written directly; INPUT may be one.\n"
    "Two outputs on one file, or an output on INPUT, are refused before anything\n"
    "is written. A file with other hard links is written in place under a lock;\n"
    "one that another writer holds for more than 2 s is reported.\n"
    "\n"
    "A progress bar (steps done, steps per second, time left) goes to standard\n"
    "error when it is a terminal, unless -q is given.\n"
    "\n"
    "Exit codes: 0 done; 2 bad usage or input (a bad option value, a missing,\n"
    "unreadable or short file, a frames folder holding frames, two outputs on\n"
    "one file, an output named as one of the frames); 1 an output, standard\n"
    "output included, could not be written; 3 an arithmetic error at step k:\n"
    "the message names the step and the error, and the outputs receive the\n"
    "state after step k-1.";

// The command line comes one character per byte (ISO 8859-1, see main), so
// names and quoted values go back to their bytes unchanged.
std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

// Reads a whole number of at least minimum. The pattern comes first because toLongLong alone would
// also take a sign or leading spaces: "+5" is refused, "007" is 7. A number too large for 64 bits,
// such as 9223372036854775808, clears ok and is refused too. On failure out keeps its value.
bool ParseCount(const QString& text, std::int64_t minimum, std::int64_t& out) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(text).hasMatch()) return false;
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  if (!ok || v < minimum) return false;
  out = v;
  return true;
}

// A real number of the command line, or the complaint about it.
QString ReadReal(const QString& option, const QString& text, Real& out) {
  // The separator is fixed to a point, whatever the locale, so a command line means the same on
  // every machine. The conversion's exception ends here and becomes a complaint; an empty string
  // means success.
  try {
    out = TextToReal(Bytes(text), '.');
    return {};
  } catch (const ConversionError& e) {
    return "Bad value for " + option + ": " + QString::fromLatin1(e.what());
  }
}

// Limits each side on its own, not the area.
constexpr int MaxPictureSide = 16384;
constexpr int MaxThreads = 64;
constexpr int MaxFramesPerSecond = 240;

// The options the runner understands.
struct Options {
  // Options with a value name take an argument, the others are switches. A default is text that
  // value() returns when the option is absent, so it passes through the same checks as typed input
  // and has to satisfy them. Options without a default are asked for with isSet instead.
  QCommandLineOption Help{{"h", "help"}, "Show this help and exit."};
  QCommandLineOption Version{{"v", "version"}, "Show the version and exit."};
  QCommandLineOption Steps{{"n", "steps"}, "Steps to run (default 1000; 0 writes the input back unchanged).", "N", "1000"};
  QCommandLineOption Law{{"f", "formula"},
                         "Pair formula: E, P, SE, SP or zero (default: the one the commentary's "
                         "\"Formula:\" line names, else E).",
                         "E|P|SE|SP|zero"};
  QCommandLineOption Dt{"dt", "Time step in force instead of the file's.", "X"};
  QCommandLineOption Kind{"integrator",
                          "Integrator: euler (the program's own step), leapfrog, yoshida4 or adaptive "
                          "(default: the one the commentary's \"Integrator:\" line names, else euler).",
                          "NAME"};
  QCommandLineOption Tolerance{"tolerance", "Relative tolerance of the adaptive integrator (default 1e-15).", "X"};
  QCommandLineOption Until{"until",
                           "Run until t reaches T (adaptive ends its last step on T); with -n, whichever "
                           "comes first.",
                           "T"};
  QCommandLineOption ReverseAfter{"reverse-after", "Reverse every live velocity after step N, then go on.", "N"};
  QCommandLineOption Output{{"o", "output"}, "Write the final configuration (the input's filler bytes are kept).", "FILE"};
  QCommandLineOption Csv{"csv", "Write every live slot's position and velocity after every K-th step.", "FILE"};
  QCommandLineOption Every{"every", "K for --csv, --frames and --video (default 1).", "K", "1"};
  QCommandLineOption Digits{"digits", "Digits of the CSV numbers: 15 (default) or 21 (exact).", "15|21", "15"};
  QCommandLineOption Listing{"listing", "Print the final listing table on standard output."};
  QCommandLineOption Png{"png", "Write a picture of the run.", "FILE"};
  QCommandLineOption Size{"size", "Picture size (default 596x203).", "WxH", "596x203"};
  QCommandLineOption Numbers{"numbers", "Label the pondons with their slot numbers."};
  QCommandLineOption Frames{"frames", "Write a picture after every K-th step into DIR.", "DIR"};
  QCommandLineOption Video{"video", "Write a video of those pictures (.mp4 or .webm; needs ffmpeg).", "FILE"};
  QCommandLineOption Fps{"fps", "Frames a second of --video (default 25).", "N", "25"};
  QCommandLineOption Quiet{{"q", "quiet"}, "No progress bar."};
  QCommandLineOption Threads{"threads",
                             "Threads a step uses: auto (the default) starts on as many as the CPUs "
                             "given and follows how the steps go, at most 8; N uses N (1: none but the "
                             "main one). Every count gives the same bits.",
                             "N|auto", "auto"};
  QCommandLineOption Arithmetic{"precision",
                                "Arithmetic of the step: extended (80 bits, the program's own, the "
                                "default) or double (faster, for exploring: the same law in double on "
                                "AVX2 with FMA, under any integrator, on one thread; the CSV in 17 digits).",
                                "extended|double", "extended"};

  // An option has to be declared above and listed here; one that is declared but not listed would
  // be refused as unknown. The help shows the options in this order.
  void AddTo(QCommandLineParser& parser) const {
    for (const auto* o : {&Help, &Version, &Steps, &Law, &Dt, &Kind, &Tolerance, &Until, &ReverseAfter, &Output, &Csv, &Every, &Digits, &Listing, &Png,
                          &Size, &Numbers, &Frames, &Video, &Fps, &Quiet, &Threads, &Arithmetic})
      parser.addOption(*o);
    parser.addPositionalArgument("INPUT.zel", "The configuration to run.");
  }
};

// What a bad value is said as; empty when every value is good.
using Complaint = QString;

// Exactly one input is taken. Only the count is checked; whether the file exists or can be read is
// not decided here.
Complaint ReadInput(const QCommandLineParser& parser, RunOptions& o) {
  const QStringList inputs = parser.positionalArguments();
  if (inputs.isEmpty()) return "No input file given (see --help)";
  if (inputs.size() > 1) return "More than one input file given: " + inputs.join(' ');
  o.Input = Bytes(inputs.first());
  return {};
}

// --steps, --formula, --dt, --every, --digits.
Complaint ReadRun(const QCommandLineParser& parser, const Options& opt, RunOptions& o) {
  // Without -n this reads the default text "1000", so o.Steps is set either way.
  if (!ParseCount(parser.value(opt.Steps), 0, o.Steps))
    return "Bad value for --steps: '" + parser.value(opt.Steps) + "' (a whole number, 0 or more)";
  // Keeps a typed 1000 apart from the default 1000, which o.Steps alone cannot show. The
  // difference matters beside --until, where a given step count is a second limit.
  o.StepsGiven = parser.isSet(opt.Steps);
  if (parser.isSet(opt.Law)) {
    // When the option is absent o.Law is left as it was, which leaves the choice to the
    // commentary's line or to E, as the help describes.
    const auto law = FormulaFromName(Bytes(parser.value(opt.Law)));
    if (!law) return "Bad value for --formula: '" + parser.value(opt.Law) + "' (E, P, SE, SP or zero)";
    o.Law = *law;
  }
  if (parser.isSet(opt.Dt)) {
    Real dt = 0;
    // Read into a local first, so o.TimeStep is set only by a value that could be read; otherwise
    // the file's step stays in force.
    if (Complaint c = ReadReal("--dt", parser.value(opt.Dt), dt); !c.isEmpty()) return c;
    o.TimeStep = dt;
  }
  if (parser.isSet(opt.Kind)) {
    const auto kind = IntegratorFromName(Bytes(parser.value(opt.Kind)));
    if (!kind)
      return "Bad value for --integrator: '" + parser.value(opt.Kind) + "' (euler, leapfrog, yoshida4 or adaptive)";
    o.Kind = *kind;
  }
  if (parser.isSet(opt.Tolerance)) {
    // Written straight into o.Tolerance, which keeps its initial value when the option is absent.
    if (Complaint c = ReadReal("--tolerance", parser.value(opt.Tolerance), o.Tolerance); !c.isEmpty()) return c;
    // Put as "not above 0" rather than "0 or less" so that a NaN, which fails every comparison, is
    // refused as well. The second test refuses infinity.
    if (!(o.Tolerance > 0) || !std::isfinite(o.Tolerance))
      return "Bad value for --tolerance: '" + parser.value(opt.Tolerance) + "' (a number above 0)";
  }
  if (parser.isSet(opt.Until)) {
    Real until = 0;
    if (Complaint c = ReadReal("--until", parser.value(opt.Until), until); !c.isEmpty()) return c;
    // An infinite or NaN end time could never be reached by t.
    if (!std::isfinite(until)) return "Bad value for --until: '" + parser.value(opt.Until) + "' (a finite number)";
    o.Until = until;
  }
  if (parser.isSet(opt.ReverseAfter)) {
    std::int64_t after = 0;
    if (!ParseCount(parser.value(opt.ReverseAfter), 0, after))
      return "Bad value for --reverse-after: '" + parser.value(opt.ReverseAfter) + "' (a whole number, 0 or more)";
    // Relies on Steps and Until having been read above. With -n 10, reversing after step 10 is
    // accepted and after step 11 refused. With --until the number of steps is not known
    // beforehand, so no comparison is made.
    if (!o.Until && after > o.Steps)
      return "--reverse-after " + parser.value(opt.ReverseAfter) + " is past the last step (" +
             QString::number(o.Steps) + ")";
    o.ReverseAfter = after;
  }
  // The minimum is 1, as "every 0th step" has no meaning.
  if (!ParseCount(parser.value(opt.Every), 1, o.Every))
    return "Bad value for --every: '" + parser.value(opt.Every) + "' (a whole number, 1 or more)";
  const QString d = parser.value(opt.Digits);
  // Compared as text, so "015" is refused although it is the same number.
  if (d != QLatin1String("15") && d != QLatin1String("21"))
    return "Bad value for --digits: '" + d + "' (15 or 21)";
  o.Precision = d == QLatin1String("21") ? CsvPrecision::Exact : CsvPrecision::FifteenDigits;
  const QString arithmetic = parser.value(opt.Arithmetic);
  if (arithmetic != QLatin1String("extended") && arithmetic != QLatin1String("double"))
    return "Bad value for --precision: '" + arithmetic + "' (extended or double)";
  o.Double = arithmetic == QLatin1String("double");
  // Asks whether --digits was typed, not what it says: even --digits 15 is refused here, while its
  // default of 15 is not.
  if (o.Double && parser.isSet(opt.Digits))
    return "--digits does not go with --precision double: a double run's CSV has 17 significant digits";
  // Has to follow the assignment from --digits above, which would otherwise put the default of 15
  // digits back in force for a double run.
  if (o.Double) o.Precision = CsvPrecision::DoubleDigits;
  // "auto" is tested before ParseCount, which would refuse it as not a number, and leaves
  // o.Threads at its initial value.
  if (parser.value(opt.Threads) != QLatin1String("auto")) {
    std::int64_t threads = 0;
    if (!ParseCount(parser.value(opt.Threads), 1, threads) || threads > MaxThreads)
      return "Bad value for --threads: '" + parser.value(opt.Threads) + "' (auto, or a whole number, 1 to " +
             QString::number(MaxThreads) + ")";
    // At most 64 by now, so the narrowing loses nothing.
    o.Threads = static_cast<int>(threads);
  }
  return {};
}

// --size.
Complaint ReadSize(const QCommandLineParser& parser, const Options& opt, RunOptions& o) {
  // Five digits at most a side keep toInt from overflowing. The x must be a small one with no
  // spaces around it: "800x600" matches, "800X600" does not.
  static const QRegularExpression sizePattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
  const auto m = sizePattern.match(parser.value(opt.Size));
  // A text that does not match gives 0, which the range test below refuses, so both kinds of
  // mistake share one message. "16385x10" matches the pattern but fails the range.
  const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
  const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
  if (w < 1 || h < 1 || w > MaxPictureSide || h > MaxPictureSide)
    return "Bad value for --size: '" + parser.value(opt.Size) + "' (WxH, each 1 to " +
           QString::number(MaxPictureSide) + ")";
  o.Width = w;
  o.Height = h;
  return {};
}

// The outputs and the switches.
Complaint ReadOutputs(const QCommandLineParser& parser, const Options& opt, RunOptions& o) {
  // Path is a reference to a field of o, so assigning through the table fills the options
  // themselves, although the table is const. A further output file needs one more row here.
  const struct {
    const char* Name;
    const QCommandLineOption& Option;
    std::optional<std::string>& Path;
  } paths[] = {{"--output", opt.Output, o.Output}, {"--csv", opt.Csv, o.Csv},
               {"--png", opt.Png, o.Png}, {"--frames", opt.Frames, o.Frames}, {"--video", opt.Video, o.Video}};
  for (const auto& p : paths) {
    // An absent option leaves its path without a value, which is how an output that was not asked
    // for is told from one with a name.
    if (!parser.isSet(p.Option)) continue;
    p.Path = Bytes(parser.value(p.Option));
    // An empty name can still come from "--csv=" or from an empty quoted argument.
    if (p.Path->empty()) return QString("Empty file name for ") + p.Name;
  }
  // Has to come after the loop, which is what fills o.Video. The kind is told from the file name
  // alone.
  if (o.Video && !picture::VideoKindOf(*o.Video))
    return "Bad value for --video: '" + parser.value(opt.Video) + "' (a .mp4 or .webm file)";
  std::int64_t fps = 0;
  // Checked even without --video, so a bad --fps is reported and not silently ignored; the default
  // of 25 passes.
  if (!ParseCount(parser.value(opt.Fps), 1, fps) || fps > MaxFramesPerSecond)
    return "Bad value for --fps: '" + parser.value(opt.Fps) + "' (a whole number, 1 to " +
           QString::number(MaxFramesPerSecond) + ")";
  o.FramesPerSecond = static_cast<int>(fps);
  o.Listing = parser.isSet(opt.Listing);
  o.Numbers = parser.isSet(opt.Numbers);
  o.Quiet = parser.isSet(opt.Quiet);
  return {};
}

// Builds the answers that do not lead to a run; their RunOptions stay at the initial values. Bytes
// turns a file name quoted in the message back into the bytes that were typed.
ParsedCommandLine Answer(ParsedCommandLine::Kind kind, const QString& text) {
  ParsedCommandLine result;
  result.What = kind;
  result.Text = Bytes(text);
  return result;
}

}  // namespace

// args has the program's name first, as Qt's parser expects and skips. The application's name must
// be set before the call, since the help and version texts read it.
ParsedCommandLine ParseCommandLine(const QStringList& args) {
  using Kind = ParsedCommandLine::Kind;
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(Description));
  const Options opt;
  opt.AddTo(parser);
  // parse() returns its failure, where process() would print a message and exit by itself. It
  // comes before the help test, so an unknown option is an error even beside --help.
  if (!parser.parse(args)) return Answer(Kind::Error, parser.errorText());
  // The usage line names the program even where no application object exists yet.
  if (parser.isSet(opt.Help))
    return Answer(Kind::Help, parser.helpText().replace(QLatin1String("<executable_name>"),
                                                        QCoreApplication::applicationName()));
  // Help and version are answered before ReadInput, so neither needs an input file. With both
  // given, help wins.
  if (parser.isSet(opt.Version))
    return Answer(Kind::Version, QString::fromStdString(VersionLine(Bytes(QCoreApplication::applicationName()))));

  ParsedCommandLine result;
  // The readers fill result through this reference.
  RunOptions& o = result.Options;
  Complaint complaint = ReadInput(parser, o);
  // Each reader runs only while no complaint has been made, so one message comes out even when
  // several values are bad: with no input and a bad --size, the missing input is reported.
  if (complaint.isEmpty()) complaint = ReadRun(parser, opt, o);
  if (complaint.isEmpty()) complaint = ReadSize(parser, opt, o);
  if (complaint.isEmpty()) complaint = ReadOutputs(parser, opt, o);
  // The half-filled result is dropped here; Answer starts from a new one, so no partly read
  // options reach the caller.
  if (!complaint.isEmpty()) return Answer(Kind::Error, complaint);
  result.What = Kind::Run;
  return result;
}

}  // namespace corvanta::batch
