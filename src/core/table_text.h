#pragma once
// Text tables of a world: CSV rows of a step (the runner's --csv, the
// window's Export Run) and the listing table.

#include <cstdint>
#include <string>

#include "core/world_state.h"

namespace corvanta {

inline constexpr const char* CsvHeader = "step,slot,x,y,z,v,u,w\n";

// One row per live slot: step,slot,x,y,z,v,u,w with the position and the
// velocity, each number in the program's 15-digit format (digits 15) or in
// the exact form (digits 21), "." as the separator.
std::string CsvRows(const WorldState& w, std::int64_t step, int digits);

// The listing table with positions: row 0 "=A= true" or "=A= false", "A",
// "B", "X", "Y", "Z"; then for each slot its number and, when it is live,
// A, B, X, Y, Z in the 15-digit format (else five empty cells). Cells are
// separated by tabs, rows end with a line feed.
std::string ListingText(const WorldState& w);

}  // namespace corvanta
