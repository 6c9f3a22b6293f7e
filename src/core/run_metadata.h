#pragma once
// What a CSV of a run says about itself in `#` lines at its top (which
// pandas.read_csv(..., comment="#") and most tools skip): the configuration
// it ran, the formula, the integrator, the precision, dt and K, the same in
// the window's exports and the runner's --csv.

#include <cstdint>
#include <string>

namespace corvanta {

struct RunMetadata {
  std::string Source;      // the configuration's file name ("" for none)
  std::string Formula;     // as the programs print it (E, P, SE, SP, zero)
  std::string Integrator;  // as the programs print it (euler, ...)
  std::string Precision;   // "80-bit", ...
  std::string TimeStep;    // dt as text
  std::int64_t Every = 1;  // K: a row after every K-th step
};

// "# source: ring.zel\n# formula: E\n..." in that order, one line each;
// control characters in a value (a line end in a file name) are written
// as '?', so every value stays on its line.
std::string RunMetadataLines(const RunMetadata& m);

}  // namespace corvanta
