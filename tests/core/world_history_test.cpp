// Rewinding and undoing: the simulation comes back bit for bit, the view
// stays, and the history is bounded.

#include <gtest/gtest.h>

#include "core/time_step.h"
#include "core/world_history.h"
#include "support/same_bits.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

WorldState Moving() {
  WorldState w = test::MakeWorld({{3, 0.5L, 0.1L, 0, 0.2L}, {8, -0.5L, 0, 0.3L, 0, 0.1L}}, 0.001L);
  w.StepCount = 17;
  w.CurrentFile = "a.zel";
  w.StartFileName = "a.zel";
  return w;
}

TEST(RestoreSimulation, BringsTheSlotsBackAndKeepsTheView) {
  const WorldState start = Moving();
  WorldState w = start;
  for (int i = 0; i < 20; ++i) AdvanceStep(w, Formula::E);
  w.StepCount = 37;
  w.TimeStep = 0.5L;
  w.CurrentFile = "b.zel";
  w.Scale = 300;
  w.SceneAngles = Angles{0.1L, 0.2L, 0.3L};
  w.ShiftX = 12;
  w.StopRequested = false;
  w.Record.Bytes[config_offset::Filler] = 0x5A;  // b.zel's filler, which a Save of a.zel must not write
  RestoreSimulation(w, start);
  EXPECT_EQ(test::FirstDifference(w, start), "");
  EXPECT_EQ(w.StepCount, 17);
  EXPECT_EQ(w.TimeStep, 0.001L);
  EXPECT_EQ(w.CurrentFile, "a.zel");
  EXPECT_EQ(w.Record.Bytes, start.Record.Bytes);
  EXPECT_EQ(w.Scale, 300);
  EXPECT_EQ(w.SceneAngles, (Angles{0.1L, 0.2L, 0.3L}));
  EXPECT_EQ(w.ShiftX, 12);
  EXPECT_FALSE(w.StopRequested);

  // The same steps again give the same bits.
  WorldState again = w, first = start;
  for (int i = 0; i < 20; ++i) {
    AdvanceStep(again, Formula::E);
    AdvanceStep(first, Formula::E);
  }
  EXPECT_EQ(test::FirstDifference(again, first), "");
}

TEST(WorldHistory, GivesBackTheLastStatesFirstAndForgetsBeyondItsDepth) {
  WorldHistory history;
  EXPECT_FALSE(history.TakeLast().has_value());
  WorldState w = Moving();
  for (int k = 0; k < static_cast<int>(WorldHistory::Depth) + 5; ++k) {
    w.StepCount = k;
    history.Remember(w);
  }
  EXPECT_EQ(history.Size(), WorldHistory::Depth);
  for (int k = static_cast<int>(WorldHistory::Depth) + 4; k >= 5; --k) {
    const auto last = history.TakeLast();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->StepCount, k);
  }
  EXPECT_TRUE(history.Empty());
}

}  // namespace
}  // namespace corvanta
