// The run's record: a replay gives the run again bit for bit, with the
// changes made between its steps; the counted step owns the step count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <functional>
#include <vector>

#include "core/errors.h"
#include "core/integrators/stepper.h"
#include "core/run_csv.h"
#include "core/run_record.h"
#include "core/run_step.h"
#include "core/step_threads.h"
#include "core/world_state.h"
#include "support/same_bits.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

WorldState Swirl() {
  WorldState w = test::MakeWorld({{2, 0.5L, 0, 0, 0.1L}, {6, 0, 0, 0, 0.1L, 0, 0, 1, 1},
                                  {7, 1.2L, 0.1L, 0, 0, 0.3L, 0, 1, 2}, {8, 0.3L, 1.1L, 0.4L, 0, 0, -0.2L, 2, 1},
                                  {11, -0.8L, 0.5L, -0.6L, 0.2L, 0, 0, 1, 1}},
                                 0.001L, 0.05L);
  w.StepCount = 40;
  return w;
}

// Worlds equal in every simulated bit: the slots, dt, the count and time.
void ExpectSameWorld(const WorldState& a, const WorldState& b) {
  EXPECT_EQ(test::FirstDifference(a, b), "");
  EXPECT_EQ(a.StepCount, b.StepCount);
  EXPECT_TRUE(test::SameBits(a.TimeStep, b.TimeStep));
  EXPECT_TRUE(test::SameBits(a.SimulatedTime, b.SimulatedTime));
  EXPECT_EQ(a.AnnOn, b.AnnOn);
}

// A change between two steps of a run.
struct Between {
  std::int64_t AfterStep;
  std::function<void(WorldState&, Formula&)> Change;
};

// Runs `steps` steps on the threads with the changes, recording; returns
// the worlds after each step (the start first).
std::vector<WorldState> RecordedRun(RunRecord& record, WorldState w, Formula f, std::int64_t steps,
                                    const std::vector<Between>& changes) {
  StepThreads threads(4);
  threads.UseThreads(4);
  std::vector<WorldState> worlds{w};
  record.Begin(w, f);
  for (std::int64_t k = 0; k < steps; ++k) {
    for (const Between& c : changes)
      if (c.AfterStep == k) c.Change(w, f);
    record.BeforeStep(w, f);
    RunOneStep(w, f, &threads);
    record.AfterStep(w);
    worlds.push_back(w);
  }
  return worlds;
}

TEST(RunRecord, ReplayEqualsTheRunWithChangesBetweenItsSteps) {
  const std::vector<Between> changes = {
      {3, [](WorldState&, Formula& f) { f = Formula::P; }},
      {5, [](WorldState& w, Formula&) { w.TimeStep = 0.0025L; }},
      {5, [](WorldState&, Formula& f) { f = Formula::SP; }},  // two changes before one step
      {9, [](WorldState& w, Formula&) { w.AnnOn = 1; }},
      {12, [](WorldState& w, Formula&) { ZeroVelocities(w); }},
      {14, [](WorldState& w, Formula&) {  // an editor's OK: a new slot, every copy in step
         w.Present[20] = 1;
         w.ParamA[20] = w.ParamB[20] = 1;
         w.PosX[20] = 2;
         SyncSlotCopies(w, 20);
       }},
      {16, [](WorldState& w, Formula&) { w.PosY[7] += 0.5L; }},  // accepted, then Cancel
      {18, [](WorldState& w, Formula&) { ResetStepCount(w); }},  // Open during the run
  };
  RunRecord record;
  const std::vector<WorldState> run = RecordedRun(record, Swirl(), Formula::E, 25, changes);
  EXPECT_EQ(record.Steps(), 25);
  EXPECT_EQ(record.Changes().size(), 7u);
  EXPECT_EQ(record.Changes()[1].Step, 5);
  EXPECT_EQ(record.Changes()[1].Law, Formula::SP);

  WorldState replayed;
  std::int64_t visited = 0;
  const std::int64_t done = ReplayRun(record, replayed, [&](std::int64_t k, const WorldState& w) {
    EXPECT_EQ(k, visited);
    SCOPED_TRACE(k);
    ExpectSameWorld(w, run[static_cast<std::size_t>(k)]);
    ++visited;
    return true;
  });
  EXPECT_EQ(done, 25);
  EXPECT_EQ(visited, 26);
  EXPECT_EQ(replayed.StepCount, 7);  // counted on from the reset
}

// Without annihilation the bound is the export's row count exactly: each
// written step counts the live slots of the world it comes from, the start
// or the last change before it (a change at step k comes after row k).
TEST(RunCsvRowBound, IsTheExportsRowCountWhereNothingAnnihilates) {
  const auto addSlot = [](int slot) {
    return [slot](WorldState& w, Formula&) {
      w.Present[slot] = 1;
      w.ParamA[slot] = w.ParamB[slot] = 1;
      w.PosX[slot] = 2 + slot;
      SyncSlotCopies(w, slot);
    };
  };
  const auto removeSlot = [](int slot) { return [slot](WorldState& w, Formula&) { w.Present[slot] = 0; }; };
  const struct {
    const char* What;
    std::vector<Between> Changes;
  } runs[] = {
      {"no change", {}},
      {"a slot added after step 4", {{4, addSlot(20)}}},
      {"two added after step 0, one taken after 9", {{0, addSlot(20)}, {0, addSlot(21)}, {9, removeSlot(2)}}},
      {"all taken after step 6, one back after 11", {{6, [](WorldState& w, Formula&) { EmptyAllSlots(w); }},
                                                     {11, addSlot(30)}}},
  };
  for (const auto& run : runs) {
    RunRecord record;
    RecordedRun(record, Swirl(), Formula::E, 13, run.Changes);
    for (const std::int64_t every : {1, 2, 4, 5, 13, 14}) {
      SCOPED_TRACE(std::string(run.What) + ", every " + std::to_string(every));
      std::string csv;
      ASSERT_TRUE(WriteRunCsv(
          record, every, CsvPrecision::FifteenDigits, RunMetadata{}, [&](std::string_view piece) { csv += piece; },
          [](std::int64_t) { return true; }));
      const auto lines = static_cast<std::int64_t>(std::count(csv.begin(), csv.end(), '\n'));
      EXPECT_EQ(RunCsvRowBound(record, every), lines - 1 - 6);  // the header and the 6 # lines are no rows
    }
  }
}

TEST(RunRecord, WithoutChangesTheRecordIsTheStartAloneAndAReplayCanStop) {
  RunRecord record;
  const std::vector<WorldState> run = RecordedRun(record, Swirl(), Formula::SE, 10, {});
  EXPECT_TRUE(record.Changes().empty());
  WorldState replayed;
  const std::int64_t done = ReplayRun(record, replayed, [&](std::int64_t k, const WorldState&) { return k < 4; });
  EXPECT_EQ(done, 4);
  ExpectSameWorld(replayed, run[4]);
  record.Clear();
  EXPECT_FALSE(record.Active());
}

// The integrator (and adaptive's tolerance) and the precision in force are
// part of the record: a run on four threads whose integrator or precision
// changes between steps, with and without a change of the world, replays on
// this thread to the same bits.
TEST(RunRecord, ReplayStepsUnderTheRecordedIntegrators) {
  struct Change {
    std::int64_t AfterStep;
    Integrator Kind;
    Real Tolerance;
    bool MoveToo;  // the world changes before the same step
    StepPrecision Precision = StepPrecision::Extended;
  };
  const bool hasDouble = MachineHasDoubleTarget();
  const StepPrecision inDouble = hasDouble ? StepPrecision::Double : StepPrecision::Extended;
  const Change changes[] = {
      {3, Integrator::Yoshida4, DefaultTolerance, false},
      {6, Integrator::Adaptive, 1e-9L, true, inDouble},
      {9, Integrator::Adaptive, 1e-12L, false, inDouble},  // only the tolerance
      {11, Integrator::Adaptive, 1e-12L, false},           // only the precision
      {12, Integrator::Euler, DefaultTolerance, false, inDouble},  // the last steps in double
  };
  StepThreads threads(4);
  threads.UseThreads(4);
  WorldState w = Swirl();
  RunRecord record;
  Stepper stepper(Integrator::Leapfrog);
  record.Begin(w, Formula::E, stepper.Choice());
  for (std::int64_t k = 0; k < 16; ++k) {
    for (const Change& c : changes) {
      if (c.AfterStep != k) continue;
      stepper.Choose(c.Kind, c.Tolerance);
      stepper.ChoosePrecision(c.Precision);
      if (c.MoveToo) w.VelU[8] += 0.125L;
    }
    record.BeforeStep(w, Formula::E, stepper.Choice());
    RunOneStep(w, Formula::E, &threads, stepper);
    record.AfterStep(w);
  }
  EXPECT_EQ(record.StartChoice().Kind, Integrator::Leapfrog);
  ASSERT_EQ(record.Changes().size(), hasDouble ? 5u : 4u);
  EXPECT_EQ(record.Changes()[2].Choice.Kind, Integrator::Adaptive);
  EXPECT_TRUE(test::SameBits(record.Changes()[2].Choice.Tolerance, 1e-12L));
  if (hasDouble) {
    EXPECT_EQ(record.Changes()[2].Choice.Precision, StepPrecision::Double);
    EXPECT_EQ(record.Changes()[3].Choice.Precision, StepPrecision::Extended);
  }
  WorldState replayed;
  EXPECT_EQ(ReplayRun(record, replayed, [](std::int64_t, const WorldState&) { return true; }), 16);
  ExpectSameWorld(replayed, w);
  // adaptive's steps are not dt: the sum shows they were adaptive's.
  EXPECT_FALSE(test::SameBits(w.SimulatedTime, Swirl().SimulatedTime + 16 * Swirl().TimeStep));
}

TEST(RunRecord, AFailedStepIsNoStepOfTheRecord) {
  WorldState w = test::MakeWorld({{6, 0, 0, 0}, {7, 1, 0, 0}}, 0.01L);
  RunRecord record;
  record.Begin(w, Formula::E);
  w.PosX[7] = 0;  // on top of slot 6: the law divides by zero
  record.BeforeStep(w, Formula::E);
  EXPECT_THROW(RunOneStep(w, Formula::E, nullptr), ArithmeticError);
  EXPECT_EQ(w.StepCount, 0);  // nothing counted
  w.PosX[7] = 1;
  record.BeforeStep(w, Formula::E);
  RunOneStep(w, Formula::E, nullptr);
  record.AfterStep(w);
  EXPECT_EQ(record.Steps(), 1);
  ASSERT_EQ(record.Changes().size(), 1u);  // the two changes before step 1, the later one kept
  WorldState replayed;
  ReplayRun(record, replayed, [](std::int64_t, const WorldState&) { return true; });
  ExpectSameWorld(replayed, w);
}

TEST(CountStep, CountsOnFromTheWorldsCountAndAddsTheDtInForce) {
  WorldState w = test::MakeWorld({{6, 0, 0, 0, 1}}, 0.25L);
  w.StepCount = 7;  // a restore brought back step 7
  RunOneStep(w, Formula::Zero, nullptr);
  EXPECT_EQ(w.StepCount, 8);
  w.TimeStep = 0.5L;
  RunOneStep(w, Formula::Zero, nullptr);
  EXPECT_EQ(w.SimulatedTime, 0.75L);
  w.StepCount = INT32_MAX;
  CountStep(w, 0);
  EXPECT_EQ(w.StepCount, INT32_MIN);  // wraps as the 32-bit counter does
  ResetStepCount(w);
  EXPECT_EQ(w.StepCount, 0);
  EXPECT_EQ(w.SimulatedTime, 0);
}

}  // namespace
}  // namespace corvanta
