// An arithmetic error in the annihilation test (a difference of positions
// that overflows or is no number) abandons the step as one of the law does.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "core/errors.h"
#include "core/time_step.h"
#include "core/world_state.h"
#include "support/same_bits.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

using Slot = test::TestPondon;

constexpr Real Max = LDBL_MAX;

// Slots 1 and 2 are close and annihilate first in the scan; the other two
// (opposite parity, equal A and B unless given) are the pair whose
// differences are in question. All start at the origin, so the law (which
// squares the differences) has no trouble at the start of the step; the
// step's own move takes them apart.
WorldState WorldWith(const Slot& odd, const Slot& even) {
  WorldState w = test::MakeWorld({{1, 0, 0, 0}, {2, 0.001L, 0, 0}, odd, even}, 1, 0.01L);
  w.AnnOn = 1;
  return w;
}

TEST(Annihilation, ADifferenceThatFailsAbandonsTheStep) {
  const struct {
    const char* What;
    Slot Odd, Even;
    const char* Message;
  } cases[] = {
      {"moved apart on x by more than the largest real", {3, 0, 0, 0, 0.625L * Max}, {8, 0, 0, 0, -0.5L * Max},
       "Floating point overflow"},
      {"close on x, moved apart on z", {7, 0, 0, 0, 0, 0, 0.625L * Max}, {8, 0, 0, 0, 0, 0, -0.5L * Max},
       "Floating point overflow"},
      // Slot 3 never moves in y, so its y is used as it stands; the law takes
      // a quiet NaN without a flag.
      {"no number on y", {3, 0, NAN, 0}, {8, 0, 0, 0}, "Invalid floating point operation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (auto advance : {&AdvanceStep, &AdvanceStepReference}) {
      WorldState w = WorldWith(c.Odd, c.Even);
      const WorldState before = w;
      try {
        advance(w, Formula::Zero);
        ADD_FAILURE() << "no error";
      } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), c.Message);
        EXPECT_EQ(e.FirstPondon(), c.Odd.Slot < c.Even.Slot ? c.Odd.Slot : c.Even.Slot);  // the pair named
        EXPECT_EQ(e.SecondPondon(), c.Odd.Slot < c.Even.Slot ? c.Even.Slot : c.Odd.Slot);
      }
      // Positions, velocities, drawing and next-step arrays and the flags
      // of slots 1 and 2 as the last completed step left them.
      EXPECT_EQ(test::FirstDifference(w, before), "");
    }
  }
}

TEST(Annihilation, FailingWithoutAStepChangesNoFlag) {
  WorldState w = WorldWith({3, Max, 0, 0}, {8, -Max, 0, 0});
  EXPECT_THROW(Annihilate(w), ArithmeticError);
  EXPECT_EQ(w.Present[1], 1);
  EXPECT_EQ(w.Present[2], 1);
}

// Far apart within range, or a pair that the test never gets to: no error.
TEST(Annihilation, LargePositionsWithinRangeAreNoError) {
  const struct {
    const char* What;
    Slot Odd, Even;
  } cases[] = {
      {"moved apart by the largest real", {3, 0, 0, 0, Max / 2}, {8, 0, 0, 0, -Max / 2}},
      {"apart on x, so y is never compared", {7, 0, 0, 0, 1, 0.625L * Max}, {8, 0, 0, 0, 0, -0.5L * Max}},
      {"another A: never compared", {3, 0, 0, 0, 0.625L * Max, 0, 0, 2}, {8, 0, 0, 0, -0.5L * Max}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    WorldState w = WorldWith(c.Odd, c.Even);
    EXPECT_NO_THROW(AdvanceStep(w, Formula::Zero));
    EXPECT_EQ(w.Present[1], 0);  // the close pair went
    EXPECT_EQ(w.Present[c.Odd.Slot], 1);
  }
}

}  // namespace
}  // namespace corvanta
