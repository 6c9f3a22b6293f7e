#pragma once
// The runner's command line: what to run and what to write.

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

#include "core/formula.h"
#include "core/integrators/integrator.h"
#include "core/real.h"
#include "core/table_text.h"

namespace corvanta::batch {

struct RunOptions {
  std::string Input;                 // the configuration to run
  std::int64_t Steps = 1000;         // 0: load and write back unchanged
  // --formula; without it the commentary's "Formula: X" line, else E.
  std::optional<Formula> Law;
  std::optional<Real> TimeStep;      // replaces the file's time step
  // --integrator; without it the commentary's "Integrator: X" line, else euler.
  std::optional<Integrator> Kind;
  Real Tolerance = DefaultTolerance; // --tolerance, adaptive's relative tolerance
  bool StepsGiven = false;           // -n was given (with --until it is a cap too)
  std::optional<Real> Until;         // --until T: run to t = T (adaptive ends on it)
  std::optional<std::int64_t> ReverseAfter;  // --reverse-after N: velocities reversed after step N
  std::optional<std::string> Output; // final configuration
  std::optional<std::string> Csv;    // rows step,slot,x,y,z,v,u,w
  std::int64_t Every = 1;            // CSV rows and frames after every K-th step
  CsvPrecision Precision = CsvPrecision::FifteenDigits;  // of the CSV numbers: --digits 15 or 21
  bool Listing = false;              // final listing table on standard output
  std::optional<std::string> Png;    // picture of the run with trails
  int Width = 596, Height = 203;     // picture and frame size
  bool Numbers = false;              // slot numbers beside the points
  std::optional<std::string> Frames; // folder of frame-NNNNNN.png
  std::optional<std::string> Video;  // a video of the frames (.mp4 or .webm), through ffmpeg
  int FramesPerSecond = 25;          // of the video
  bool Quiet = false;                // no progress bar
  int Threads = 0;                   // threads of a step; 0: auto, adapting up to the free CPUs, at most 8
  bool Double = false;               // --precision double: the double-precision step (euler, one thread)
};

// What the command line asks for.
struct ParsedCommandLine {
  enum class Kind { Run, Help, Version, Error } What = Kind::Error;
  RunOptions Options;   // Kind::Run
  std::string Text;     // help or version text, or the one-line error
};

// args[0] is the program name; each argument holds one character per byte
// of the command line (QString::fromLatin1), and every name and text of the
// result is in those bytes. Never exits; the caller prints and exits.
ParsedCommandLine ParseCommandLine(const QStringList& args);

}  // namespace corvanta::batch
