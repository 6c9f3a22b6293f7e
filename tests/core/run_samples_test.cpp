// What a run is watched by: the quantities against a direct computation,
// and the bounded buffer's samples over long runs.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "core/arithmetic_check.h"
#include "core/run_samples.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

TEST(MeasureRun, SpreadSmallestDistanceAndVelocitySquares) {
  // A 3-4-5 right triangle (centroid (1, 4/3, 0)) and one pondon far away.
  const WorldState w = test::MakeWorld({{2, 0, 0, 0, 1, 2, 2}, {9, 3, 0, 0}, {20, 0, 4, 0, 0, -3, 4},
                                        {33, 1, 1e3L, 0}});
  const RunQuantities q = MeasureRun(w);
  const Real cx = (0 + 3 + 0 + 1) / 4.0L, cy = (0 + 0 + 4 + 1e3L) / 4.0L;
  Real squares = 0;
  for (const auto& [x, y] : {std::pair<Real, Real>{0, 0}, {3, 0}, {0, 4}, {1, 1e3L}})
    squares += (x - cx) * (x - cx) + (y - cy) * (y - cy);
  EXPECT_NEAR(static_cast<double>(q.Spread), std::sqrt(static_cast<double>(squares / 4)), 1e-9);
  EXPECT_EQ(q.SmallestDistance, 3);
  EXPECT_EQ(q.VelocitySquares, 9 + 25);
}

TEST(MeasureRun, FewPondonsAndNoFlagsLeft) {
  EXPECT_EQ(MeasureRun(test::MakeWorld({})).Spread, 0);
  const RunQuantities one = MeasureRun(test::MakeWorld({{5, 1, 2, 3, 0.5L}}));
  EXPECT_EQ(one.Spread, 0);
  EXPECT_EQ(one.SmallestDistance, 0);
  EXPECT_EQ(one.VelocitySquares, 0.25L);

  // Huge positions overflow inside; the simulation's flags must not show it.
  ClearArithmeticFlags();
  MeasureRun(test::MakeWorld({{1, 1e4000L, 0, 0}, {2, -1e4000L, 0, 0}}));
  EXPECT_EQ(std::fetestexcept(CountedFlags), 0);
}

TEST(RunSamples, ALongRunKeepsAtMostTheCapacityEvenlySpread) {
  WorldState w = test::MakeWorld({{1, 0, 0, 0}, {2, 1, 0, 0}});
  RunSamples samples(64);
  for (std::int64_t step = 0; step <= 100000; ++step) {
    w.PosX[2] = 1 + static_cast<Real>(step);
    if (samples.Wants(step)) samples.Add(step, w);
    ASSERT_LE(samples.Samples().size(), 64u);
  }
  const auto& s = samples.Samples();
  ASSERT_GE(s.size(), 32u);
  const std::int64_t stride = samples.Stride();
  EXPECT_EQ(stride, 2048);  // 100001 steps into 64 samples
  for (std::size_t k = 0; k < s.size(); ++k) {
    EXPECT_EQ(s[k].Step, static_cast<std::int64_t>(k) * stride);
    // Each sample holds the state of its own step.
    EXPECT_EQ(s[k].PosX[2], 1 + static_cast<Real>(s[k].Step));
    EXPECT_EQ(s[k].Quantities.SmallestDistance, 1 + static_cast<Real>(s[k].Step));
  }
  samples.Clear();
  EXPECT_TRUE(samples.Samples().empty());
  EXPECT_TRUE(samples.Wants(0));
  EXPECT_EQ(samples.Stride(), 1);
}

// An odd capacity fills up at a step that is off the doubled stride: that
// step is not taken, and the samples stay evenly spaced.
TEST(RunSamples, AnOddCapacityStaysOnTheStride) {
  WorldState w = test::MakeWorld({{1, 0, 0, 0}, {2, 1, 0, 0}});
  RunSamples samples(47);
  for (std::int64_t step = 0; step <= 5000; ++step)
    if (samples.Wants(step)) samples.Add(step, w);
  const auto& s = samples.Samples();
  ASSERT_LE(s.size(), 47u);
  ASSERT_GE(s.size(), 23u);
  for (std::size_t k = 0; k < s.size(); ++k) EXPECT_EQ(s[k].Step, static_cast<std::int64_t>(k) * samples.Stride());
}

}  // namespace
}  // namespace corvanta
