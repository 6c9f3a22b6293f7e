/*
 * Replays a recorded run and turns the chosen steps into CSV text, gathered in one buffer that
 * goes to the sink each time it reaches kPiece.
 */
#include "core/run_csv.h"

#include "core/run_quantities.h"
#include "core/table_text.h"

namespace corvanta {

namespace {

constexpr std::size_t kPiece = 1 << 20;

}  // namespace

std::string RunCsvHeader() { return SampleCsvHeader; }

std::string RunCsvRows(const WorldState& w, std::int64_t step) {
  RunQuantities q;
  MeasureMotion(w, q);
  MeasurePairs(w, Formula::Zero, q);  // no energy: not a column
  return CsvRows(w, step, CsvPrecision::FifteenDigits, {q.Spread, q.SmallestDistance, q.VelocitySquares});
}

bool WriteRunCsv(const RunRecord& r, std::int64_t every, const std::function<void(std::string_view)>& sink,
                 const std::function<bool(std::int64_t)>& goOn) {
  if (every < 1) every = 1;
  std::string piece = RunCsvHeader();
  bool stopped = false;
  WorldState w;
  ReplayRun(r, w, [&](std::int64_t k, const WorldState& now) {
    // Step 0 is included: with every = 3 the rows come from steps 0, 3, 6 and so on.
    if (k % every == 0) {
      piece += RunCsvRows(now, k);
      if (piece.size() >= kPiece) {
        sink(piece);
        piece.clear();
      }
    }
    if (k > 0 && !goOn(k)) {
      stopped = true;
      return false;
    }
    return true;
  });
  // A stopped replay drops the rows still in the buffer, though earlier pieces may already have
  // gone to the sink.
  if (stopped) return false;
  sink(piece);
  return true;
}

}  // namespace corvanta
