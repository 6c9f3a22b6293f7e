/*
 * Writes a recorded run as CSV text: metadata lines, the header, then rows for every so many
 * steps. WriteRunCsv gets the worlds by replaying the record and hands the text to sink in pieces,
 * so a long run is never held whole. RunCsvRowBound works from the record's start and changes
 * alone, without a replay.
 */
#include "core/run_csv.h"

#include "core/live_pondons.h"
#include "core/choice_names.h"
#include "core/integrators/integrator.h"
#include "core/number_text.h"
#include "core/run_quantities.h"

namespace corvanta {

namespace {

constexpr std::size_t kPiece = 1 << 20;

std::int64_t LiveCount(const WorldState& w) {
  std::int64_t live = 0;
  for ([[maybe_unused]] const int i : LivePondons(w)) ++live;
  return live;
}

}  // namespace

std::string RunCsvHeader() { return SampleCsvHeader; }

// Each change is compared with the start, not with the change before it, so a run that switches
// away and back is still marked as changed. A tolerance counts only where the changed kind is
// Adaptive.
RunMetadata RecordMetadata(const RunRecord& r, const std::string& source, std::int64_t every) {
  RunMetadata m;
  m.Source = source;
  const StepChoice& start = r.StartChoice();
  bool otherLaw = false, otherDt = false, otherKind = false, otherPrecision = false;
  for (const RunRecord::Change& c : r.Changes()) {
    otherLaw = otherLaw || c.Law != r.StartLaw();
    otherDt = otherDt || !(c.World.TimeStep == r.Start().TimeStep);
    otherKind = otherKind || c.Choice.Kind != start.Kind ||
                (c.Choice.Kind == Integrator::Adaptive && !(c.Choice.Tolerance == start.Tolerance));
    otherPrecision = otherPrecision || c.Choice.Precision != start.Precision;
  }
  const char* const changed = " (changed during the run)";
  m.Formula = std::string(PrintedFormulaName(r.StartLaw())) + (otherLaw ? changed : "");
  m.Integrator = IntegratorName(start.Kind);
  if (start.Kind == Integrator::Adaptive) m.Integrator += ", tolerance " + RealToText(start.Tolerance, '.');
  if (otherKind) m.Integrator += changed;
  m.Precision = std::string(PrecisionName(start.Precision)) + (otherPrecision ? changed : "");
  m.TimeStep = RealToText(r.Start().TimeStep, '.') + (otherDt ? changed : "");
  m.Every = every;
  return m;
}

std::string RunCsvRows(const WorldState& w, CsvPrecision precision) {
  RunQuantities q;
  MeasureMotion(w, q);
  MeasurePairs(w, Formula::Zero, q);  // no energy: not a column
  return TimedCsvRows(w, w.StepCount, w.SimulatedTime, precision, {q.Spread, q.SmallestDistance, q.VelocitySquares});
}

std::int64_t RunCsvRowBound(const RunRecord& r, std::int64_t every) {
  if (every < 1) every = 1;
  // The written steps among from .. to (from >= 0).
  const auto written = [every](std::int64_t from, std::int64_t to) {
    // Counts the multiples of every in the range: for every 10, from 1 to 25 gives 2 - 1 + 1 = 2,
    // the steps 10 and 20.
    return to < from ? 0 : to / every - (from + every - 1) / every + 1;
  };
  std::int64_t rows = 0, from = 0, live = LiveCount(r.Start());
  for (const RunRecord::Change& c : r.Changes()) {
    // The row of step c.Step is written before the change takes effect.
    rows += live * written(from, c.Step);
    // A second change at the same step finds an empty range and adds no rows; only its live count
    // carries on.
    from = c.Step + 1;
    live = LiveCount(c.World);
  }
  return rows + live * written(from, r.Steps());
}

bool WriteRunCsv(const RunRecord& r, std::int64_t every, CsvPrecision precision, const RunMetadata& metadata,
                 const std::function<void(std::string_view)>& sink, const std::function<bool(std::int64_t)>& goOn) {
  if (every < 1) every = 1;
  std::string piece = RunMetadataLines(metadata) + RunCsvHeader();
  bool stopped = false;
  WorldState w;
  ReplayRun(r, w, [&](std::int64_t k, const WorldState& now) {
    if (k % every == 0) {
      piece += RunCsvRows(now, precision);
      if (piece.size() >= kPiece) {
        sink(piece);
        piece.clear();
      }
    }
    // goOn is not asked at step 0, and its refusal ends the replay through the false returned
    // here.
    if (k > 0 && !goOn(k)) {
      stopped = true;
      return false;
    }
    return true;
  });
  // After a stop the last piece is not sent, but pieces already given to sink stay with the
  // caller, who has to discard them.
  if (stopped) return false;
  sink(piece);
  return true;
}

}  // namespace corvanta
