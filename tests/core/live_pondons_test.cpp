// The live pondons every per-slot loop visits: the slots 1 to PondonCount
// whose Present flag is set, and nothing above that bound anywhere it is used.

#include <gtest/gtest.h>

#include <vector>

#include "core/live_pondons.h"
#include "core/run_quantities.h"
#include "core/time_step.h"
#include "core/view_fit.h"
#include "support/same_bits.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

// One row: the flags set, the bound, the slot to start from, and the slots expected in ascending
// order.
struct LiveCase {
  const char* Name;
  std::vector<int> Present;  // the slots whose flag is set
  // May lie outside the slot range: rows use -7, 0 and 1000.
  int PondonCount;
  // Inclusive: a live slot equal to First is itself visited.
  int First;
  std::vector<int> Visited;
};

// Slots count from 1, so MaxPondons is itself a valid index and the loop includes it.
std::vector<int> AllSlots() {
  std::vector<int> all;
  for (int i = 1; i <= MaxPondons; ++i) all.push_back(i);
  return all;
}

// The count is inclusive as well: with flags on 2, 5, 6 and 30 and a count of 5, slot 5 is visited
// and 6 is not.
const LiveCase kLiveCases[] = {
    {"every live slot in order", {1, 5, 47, 48}, MaxPondons, 1, {1, 5, 47, 48}},
    {"none live", {}, MaxPondons, 1, {}},
    {"all live", AllSlots(), MaxPondons, 1, AllSlots()},
    {"a live slot above the count is not visited", {2, 5, 6, 30}, 5, 1, {2, 5}},
    {"a count of 0 visits nothing", {1, 2}, 0, 1, {}},
    {"a negative count visits nothing", {1, 2}, -7, 1, {}},
    {"a count above the arrays is held to them", {1, 48}, 1000, 1, {1, 48}},
    {"from the first slot with y and z", {1, 5, 6, 7, 40}, MaxPondons, FirstSlotWithYZ, {6, 7, 40}},
    {"from a slot after the last live one", {3, 9}, MaxPondons, 10, {}},
    {"from beyond the count", {3, 9}, 4, 5, {}},
};

TEST(LivePondons, VisitsTheLiveSlotsUpToTheCount) {
  for (const LiveCase& c : kLiveCases) {
    SCOPED_TRACE(c.Name);
    // Made anew for each row, so no flag carries over from the row before.
    WorldState w;
    for (const int i : c.Present) w.Present[i] = 1;
    w.PondonCount = c.PondonCount;
    std::vector<int> visited;
    for (const int i : LivePondons(w, c.First)) visited.push_back(i);
    EXPECT_EQ(visited, c.Visited);
  }
}

// 2 fails a comparison with 1, and 255 would turn negative if read as a signed byte; both must
// still count as live.
TEST(LivePondons, ANonZeroByteIsLive) {
  WorldState w;
  w.PondonCount = MaxPondons;
  w.Present[4] = 2;
  w.Present[9] = 255;
  std::vector<int> visited;
  for (const int i : LivePondons(w)) visited.push_back(i);
  EXPECT_EQ(visited, (std::vector<int>{4, 9}));
}

// A slot above PondonCount takes no part in anything: not in the step, not in
// the run's quantities, not in fitting the view.
TEST(LivePondons, ASlotAboveTheCountTakesNoPart) {
  const std::vector<test::TestPondon> inside = {{1, 0, 0, 0, 0.5L}, {7, 2, 1, -1, 0, 0.25L}};
  WorldState within = test::MakeWorld(inside);
  // 10 lies above both live slots, 1 and 7, and below slot 20, which is added to the other world
  // only.
  within.PondonCount = 10;
  WorldState beyond = within;
  test::PlacePondons(beyond, {inside[0], inside[1], {20, 50, -40, 9, 3, 2, 1}});
  // Set again after placing, so the bound is 10 whatever the placing did to it; at 20 or more the
  // extra pondon would join in.
  beyond.PondonCount = 10;

  // Compared bit by bit, so even a rounding-sized share from slot 20 in a sum would show.
  const RunQuantities a = MeasureRun(within, Formula::P), b = MeasureRun(beyond, Formula::P);
  EXPECT_TRUE(test::SameBits(a.Spread, b.Spread));
  EXPECT_TRUE(test::SameBits(a.Energy, b.Energy));
  EXPECT_TRUE(test::SameBits(a.AngularMomentum, b.AngularMomentum));
  EXPECT_TRUE(test::SameBits(a.SmallestDistance, b.SmallestDistance));
  EXPECT_TRUE(test::SameBits(a.VelocitySquares, b.VelocitySquares));

  // Both worlds start from the same view, so a difference after fitting can only come from slot
  // 20, far out at x = 50.
  for (WorldState* w : {&within, &beyond}) {
    w->Scale = 100;
    w->CentreX = 200;
    w->CentreY = 100;
    FitView(*w, 400, 200, 8);
  }
  EXPECT_TRUE(test::SameBits(within.Scale, beyond.Scale));
  EXPECT_TRUE(test::SameBits(within.ShiftX, beyond.ShiftX));
  EXPECT_TRUE(test::SameBits(within.ShiftY, beyond.ShiftY));

  AdvanceStep(within, Formula::E);
  AdvanceStep(beyond, Formula::E);
  for (const int i : {1, 7}) {
    EXPECT_TRUE(test::SameBits(within.PosX[i], beyond.PosX[i])) << i;
    EXPECT_TRUE(test::SameBits(within.PosY[i], beyond.PosY[i])) << i;
  }
  // The other world has no pondon here to compare with, so the starting x is the reference.
  EXPECT_EQ(beyond.PosX[20], 50);  // not moved
}

}  // namespace
}  // namespace corvanta
