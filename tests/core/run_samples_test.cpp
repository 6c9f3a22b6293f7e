// The run's samples: bounded, evenly spaced buckets whose extremes keep
// the peaks that a thinned point sample would miss.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/run_quantities.h"
#include "core/run_samples.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

// Slot 2's distance from slot 1 after `step`: 1, with a spike to 100 at
// every step that is 7 more than a multiple of 1000 (shorter than any
// bucket of a long run).
Real Distance(std::int64_t step) { return step % 1000 == 7 ? 100 : 1 + static_cast<Real>(step % 5); }

TEST(RunSamples, ALongRunKeepsAtMostTheCapacityEvenlySpacedWithItsPeaks) {
  WorldState w = test::MakeWorld({{1, 0, 0, 0}, {2, 1, 0, 0}});
  RunSamples samples(64);
  const std::int64_t last = 100000;
  for (std::int64_t step = 0; step <= last; ++step) {
    w.PosX[2] = Distance(step);
    samples.Add(step, w, Formula::Zero);
    ASSERT_LE(samples.Samples().size(), 64u);
  }
  const auto& s = samples.Samples();
  const std::int64_t width = samples.StepsPerSample();
  EXPECT_EQ(width, 2048);  // 100001 steps in at most 64 buckets
  ASSERT_EQ(s.size(), static_cast<std::size_t>(last / width + 1));
  for (std::size_t k = 0; k < s.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s[k].Step, static_cast<std::int64_t>(k) * width);
    EXPECT_EQ(s[k].At.SmallestDistance, Distance(s[k].Step));
    // Every bucket holds a spike (one in each 1000 steps) and a 1: the
    // smallest distance is measured at every PairStride()-th step only, the
    // spread at every step.
    EXPECT_EQ(s[k].High.Spread, 50);
    EXPECT_EQ(s[k].Low.Spread, 0.5L);
  }
}

// Each bucket, however often merged, keeps the lowest and the highest value
// of its steps, wherever in the bucket they fall: a falling value has its
// lowest in the later half of every merge, a rising one its highest.
TEST(RunSamples, MergedBucketsKeepTheirStepsExtremesWhereverTheyLie) {
  const struct {
    const char* What;
    Real (*Distance)(std::int64_t step);
  } cases[] = {
      {"rising", [](std::int64_t step) { return 1 + static_cast<Real>(step); }},
      {"falling", [](std::int64_t step) { return 100 - static_cast<Real>(step); }},
      {"a dip late in each bucket of 16", [](std::int64_t step) { return step % 16 == 13 ? Real(0.25L) : Real(3); }},
      {"a peak late in each bucket of 16", [](std::int64_t step) { return step % 16 == 11 ? Real(40) : Real(3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    WorldState w = test::MakeWorld({{1, 0, 0, 0}, {2, 1, 0, 0}});
    RunSamples samples(4);
    std::vector<Real> spread;  // of each step, measured as the samples do
    for (std::int64_t step = 0; step < 64; ++step) {
      w.PosX[2] = c.Distance(step);
      spread.push_back(MeasureRun(w, Formula::Zero).Spread);
      samples.Add(step, w, Formula::Zero);
    }
    ASSERT_EQ(samples.StepsPerSample(), 16);  // three merges of every bucket
    const auto& s = samples.Samples();
    ASSERT_EQ(s.size(), 4u);
    for (std::size_t k = 0; k < s.size(); ++k) {
      SCOPED_TRACE(k);
      const auto from = spread.begin() + static_cast<std::ptrdiff_t>(16 * k);
      EXPECT_EQ(s[k].Low.Spread, *std::min_element(from, from + 16));
      EXPECT_EQ(s[k].High.Spread, *std::max_element(from, from + 16));
    }
  }
}

TEST(RunSamples, PairQuantitiesAtEvenlySpacedStepsInsideABucket) {
  WorldState w = test::MakeWorld({{1, 0, 0, 0}, {2, 1, 0, 0}});
  RunSamples samples(4);
  for (std::int64_t step = 0; step < 64; ++step) {
    w.PosX[2] = 1 + static_cast<Real>(step);
    samples.Add(step, w, Formula::Zero);
  }
  // 64 steps in 4 buckets of 16; the smallest distance every 4th step.
  ASSERT_EQ(samples.StepsPerSample(), 16);
  ASSERT_EQ(samples.PairStride(), 4);
  const auto& s = samples.Samples();
  ASSERT_EQ(s.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(s[k].Low.SmallestDistance, 1 + 16 * static_cast<Real>(k));
    // The spread at every step.
    EXPECT_EQ(s[k].High.Spread, (1 + 16 * static_cast<Real>(k) + 15) / 2);
  }
  // The last bucket began at width 16: measured at its steps 48, 52, 56, 60.
  EXPECT_EQ(s[3].High.SmallestDistance, 1 + 60);
  // Narrower buckets measured it only at their first steps: 0, 2, 4, 6, 8,
  // 12 of the first (widths 1, 2 and 4, merged).
  EXPECT_EQ(s[0].High.SmallestDistance, 1 + 12);
  samples.Clear();
  EXPECT_TRUE(samples.Samples().empty());
  EXPECT_EQ(samples.StepsPerSample(), 1);
}

// The energy is measured whether a curve shows it or not, where the
// formula has one; the samples carry the world's step and time.
TEST(RunSamples, EnergyWhereTheFormulaHasOneAndTheWorldsStepAndTime) {
  WorldState w = test::MakeWorld({{6, 0, 0, 0}, {7, 1, 0, 0}});
  RunSamples samples(8);
  for (std::int64_t step = 304; step < 312; ++step) {
    w.SimulatedTime = static_cast<Real>(step - 300) / 4;
    samples.Add(step, w, step < 308 ? Formula::SE : Formula::E);
  }
  const auto& s = samples.Samples();
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0].Step, 304);
  EXPECT_EQ(s[0].Time, 1);
  EXPECT_EQ(s[7].Time, 2.75L);
  EXPECT_EQ(samples.LastStep(), 311);
  EXPECT_EQ(samples.LastTime(), 2.75L);
  EXPECT_TRUE(std::isnan(s[0].At.Energy));  // SE has none
  EXPECT_EQ(s[7].At.Energy, RunEnergy(w, Formula::E));
  for (std::int64_t step = 312; step < 320; ++step) samples.Add(step, w, Formula::E);
  // Merged buckets keep the energy that was measured, and the first step's time.
  EXPECT_TRUE(std::isnan(samples.Samples()[1].High.Energy));  // steps 306 and 307, under SE
  EXPECT_FALSE(std::isnan(samples.Samples()[2].High.Energy));  // steps 308 and 309, under E
  EXPECT_EQ(samples.Samples()[1].Time, 1.5L);
  samples.Add(3, w, Formula::E);  // lower than the last: left out
  EXPECT_EQ(samples.LastStep(), 319);
  samples.Clear();
  EXPECT_EQ(samples.LastStep(), 0);
  EXPECT_EQ(samples.LastTime(), 0);
}

// MeasuresEnergy says beforehand which steps measure the energy (those
// that start a bucket), through every merge of full buffers of even and odd
// capacity, and an energy given
// to Add is what such a step keeps; steps that measure none, or formulas
// without one, leave it unused. Given or measured, the buckets are the same.
TEST(RunSamples, SaysAheadWhichStepsMeasureTheEnergyAndTakesOneGiven) {
  const WorldState w = test::MakeWorld({{6, 0, 0, 0, 0.5L}, {7, 1, 0.25L, 0, 0, -0.5L, 0, 2, 0.75L}});
  struct Case {
    std::size_t Capacity;
    Formula Law;
    std::int64_t First;
  };
  const Case cases[] = {{2, Formula::E, 0}, {3, Formula::P, 5}, {4, Formula::E, 1}, {5, Formula::P, 0},
                        {7, Formula::E, 12}, {5, Formula::SE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.Capacity << ", " << FormulaName(c.Law) << ", from " << c.First);
    RunSamples given(c.Capacity), plain(c.Capacity);
    int measures = 0;
    for (std::int64_t step = c.First; step < c.First + 300; ++step) {
      const bool says = given.MeasuresEnergy(step, c.Law);
      EXPECT_EQ(says, plain.MeasuresEnergy(step, c.Law));
      const Real energy = static_cast<Real>(step) + 0.5L;  // a value no measurement gives
      given.Add(step, w, c.Law, energy);
      plain.Add(step, w, c.Law);
      measures += says;
      ASSERT_FALSE(given.Samples().empty());
      // Steps one by one: a bucket starts on every multiple of the width.
      EXPECT_EQ(says, HasEnergy(c.Law) && (step - c.First) % given.StepsPerSample() == 0) << step;
      for (std::size_t k = 1; k < given.Samples().size(); ++k)
        ASSERT_LT(given.Samples()[k - 1].Step, given.Samples()[k].Step) << step;
      const Real kept = given.Samples().back().At.Energy;
      if (says)
        EXPECT_EQ(kept, energy) << step;
      else
        EXPECT_NE(kept, energy) << step;
      ASSERT_EQ(given.Samples().size(), plain.Samples().size());
      for (std::size_t k = 0; k < plain.Samples().size(); ++k) EXPECT_EQ(given.Samples()[k].Step, plain.Samples()[k].Step);
      if (HasEnergy(c.Law)) {
        EXPECT_EQ(plain.Samples().back().At.Energy, RunEnergy(w, c.Law));
      }
    }
    if (HasEnergy(c.Law))
      EXPECT_GT(measures, 0);
    else
      EXPECT_TRUE(std::isnan(given.Samples().back().At.Energy));
    // A step lower than the last is left out: it measures nothing.
    EXPECT_FALSE(given.MeasuresEnergy(c.First, c.Law));
  }
}

}  // namespace
}  // namespace corvanta
