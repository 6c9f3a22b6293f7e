#pragma once
// Text tables of a world: CSV rows of a step (the runner's --csv, the
// window's Export Run) and the listing table.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/real.h"
#include "core/world_state.h"

namespace corvanta {

// How the numbers of a CSV row are written, "." as the separator.
enum class CsvPrecision {
  FifteenDigits,  // the program's 15-digit format (RealToText)
  Exact,          // 21 significant digits, read back bit for bit (RealToExactText)
  DoubleDigits,   // 17 significant digits, a double run's numbers read back exactly (RealToDoubleText)
};

inline constexpr const char* CsvHeader = "step,slot,x,y,z,v,u,w\n";
// The runner's --csv: CsvHeader's columns with t after the step (under
// adaptive the steps differ in size, and dt may change between steps).
inline constexpr const char* TimedCsvHeader = "step,t,slot,x,y,z,v,u,w\n";
// The header of Export Run: CsvHeader's columns with t after the step, then
// the run's quantities.
inline constexpr const char* SampleCsvHeader =
    "step,t,slot,x,y,z,v,u,w,spread,smallest_distance,velocity_squares\n";

// One row per live pondon of w, in slot order: step,slot,x,y,z,v,u,w with its
// position and velocity, then the values of `more` (the same on every row).
std::string CsvRows(const WorldState& w, std::int64_t step, CsvPrecision precision,
                    std::initializer_list<Real> more = {});

// As CsvRows, with t after the step: step,t,slot,x,y,z,v,u,w,...
std::string TimedCsvRows(const WorldState& w, std::int64_t step, Real t, CsvPrecision precision,
                         std::initializer_list<Real> more = {});

// The listing table with positions: row 0 "=A= true" or "=A= false", "A",
// "B", "X", "Y", "Z"; then for each slot its number and, when it is live,
// A, B, X, Y, Z in the 15-digit format (else five empty cells). Cells are
// separated by tabs, rows end with a line feed.
std::string ListingText(const WorldState& w);

}  // namespace corvanta
