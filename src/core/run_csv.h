#pragma once
// Export Run as CSV: the run's record replayed, and for its start and after
// every K-th step of it one row per live slot: step (the world's StepCount, as
// the status bar counts it), t (the simulated time), slot, position,
// velocity, followed by the three quantities spread, smallest_distance and
// velocity_squares of that world; in 15 digits or exact (21). The `#` lines
// of RunMetadataLines come first. Without changes during the run and from
// step 0, the rows without their t are those of `corvanta-run --csv --every
// K` on the world at Go, byte for byte.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/run_metadata.h"
#include "core/run_record.h"
#include "core/table_text.h"

namespace corvanta {

// The header line: the runner's, with t and the three quantities' columns.
std::string RunCsvHeader();

// What the export says about the record: its formula, integrator and dt at
// the start (with "changed during the run" where a change of the record set
// another), the 80-bit precision of the window's steps, K, and the source given.
RunMetadata RecordMetadata(const RunRecord& r, const std::string& source, std::int64_t every);

// The most rows WriteRunCsv(r, every, ...) writes: at each step it writes,
// the live pondons of the recorded world that step comes from (the start,
// or the last change before it). Annihilation during the replay can only
// make fewer.
std::int64_t RunCsvRowBound(const RunRecord& r, std::int64_t every);

// Replays r (the metadata lines and the header first) and hands the text to
// sink in pieces of about a megabyte. goOn(steps replayed) is asked after
// every step; false stops the replay and the function returns false.
// Throws what a step or the sink throws.
bool WriteRunCsv(const RunRecord& r, std::int64_t every, CsvPrecision precision, const RunMetadata& metadata,
                 const std::function<void(std::string_view)>& sink, const std::function<bool(std::int64_t)>& goOn);

// The rows of one world, as WriteRunCsv writes them, numbered by its StepCount.
std::string RunCsvRows(const WorldState& w, CsvPrecision precision = CsvPrecision::FifteenDigits);

}  // namespace corvanta
