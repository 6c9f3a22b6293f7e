// The return of a reversed run: its distance from the start, measured once
// as many steps have run after the reversal as before it.

#include <gtest/gtest.h>

#include <cmath>

#include "core/return_check.h"
#include "core/world_state.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

TEST(DistanceFrom, IsTheLargestCoordinateGapOverTheLargestStartCoordinate) {
  const WorldState start = test::MakeWorld({{6, 1, -4, 0.5L}, {9, 2, 0, 0}}, 0.01L);
  struct Case {
    const char* What;
    int Slot;
    Real Dx, Dy, Dz;
    Real Largest;
  };
  for (const Case& c : {Case{"unmoved", 6, 0, 0, 0, 0}, Case{"x of slot 9", 9, -0.5L, 0, 0, 0.5L},
                       Case{"z wins", 6, 0.25L, 0.125L, -2, 2}}) {
    SCOPED_TRACE(c.What);
    WorldState now = start;
    now.PosX[c.Slot] += c.Dx;
    now.PosY[c.Slot] += c.Dy;
    now.PosZ[c.Slot] += c.Dz;
    const ReturnDistance d = DistanceFrom(start, now);
    EXPECT_EQ(d.Largest, c.Largest);
    EXPECT_EQ(d.Relative, c.Largest / 4);  // |y0| = 4 of slot 6 is the largest
  }
  // A slot born after the start counts from the origin; all at the origin: no relative figure.
  WorldState born = start;
  born.Present[12] = 1;
  born.PosY[12] = -8;
  EXPECT_EQ(DistanceFrom(start, born).Largest, 8);
  const WorldState origin = test::MakeWorld({{6, 0, 0, 0}}, 0.01L);
  EXPECT_TRUE(std::isnan(static_cast<double>(DistanceFrom(origin, origin).Relative)));
}

TEST(ReturnCheck, MeasuresAsManyStepsAfterTheReversalAsBefore) {
  WorldState start = test::MakeWorld({{6, 1, 2, 3}}, 0.01L);
  start.StepCount = 10;  // the run began at step 10
  WorldState w = start;
  w.StepCount = 25;
  ReturnCheck check;
  check.Reversed(start, w);
  EXPECT_TRUE(check.Waiting());
  for (int step = 26; step < 40; ++step) {
    w.StepCount = step;
    EXPECT_FALSE(check.AfterStep(w)) << step;
  }
  w.StepCount = 40;
  w.PosX[6] = 1.5L;
  const auto d = check.AfterStep(w);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Steps, 15);
  EXPECT_EQ(d->Largest, 0.5L);
  EXPECT_FALSE(check.Waiting());
  w.StepCount = 55;
  EXPECT_FALSE(check.AfterStep(w));  // once

  // A rewind to before the reversal ends the wait; a reversal at the start waits for nothing.
  w.StepCount = 25;
  check.Reversed(start, w);
  w.StepCount = 20;
  EXPECT_FALSE(check.AfterStep(w));
  EXPECT_FALSE(check.Waiting());
  check.Reversed(start, start);
  EXPECT_FALSE(check.Waiting());
}

}  // namespace
}  // namespace corvanta
