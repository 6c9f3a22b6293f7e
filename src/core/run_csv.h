#pragma once
// Export Run as CSV: the run's record replayed, and after step 0 and every
// K-th step one row per live slot in the runner's columns (step, slot,
// position, velocity, 15 digits) followed by the three quantities spread,
// smallest_distance and velocity_squares of that world. Without changes
// during the run the rows' first columns are those of `corvanta-run --csv
// --every K` on the world at Go, byte for byte.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/run_record.h"

namespace corvanta {

// The header line: the runner's, with the three quantities' columns.
std::string RunCsvHeader();

// Replays r (the header first) and hands the text to sink in pieces of
// about a megabyte. goOn(steps replayed) is asked after every step; false
// stops the replay and the function returns false. Throws what a step or
// the sink throws.
bool WriteRunCsv(const RunRecord& r, std::int64_t every, const std::function<void(std::string_view)>& sink,
                 const std::function<bool(std::int64_t)>& goOn);

// The most rows WriteRunCsv(r, every, ...) writes: at each step it writes,
// the live pondons of the recorded world that step comes from (the start,
// or the last change before it). Annihilation during the replay can only
// make fewer.
std::int64_t RunCsvRowBound(const RunRecord& r, std::int64_t every);

// The rows of one world, as WriteRunCsv writes them for step `step`.
std::string RunCsvRows(const WorldState& w, std::int64_t step);

}  // namespace corvanta
