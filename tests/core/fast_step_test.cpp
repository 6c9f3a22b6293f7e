// The fast step against the straightforward one: the same bits on random
// worlds over hundreds of steps, and the same error with the same state left
// behind when the arithmetic fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "core/errors.h"
#include "core/fast_step.h"
#include "core/real.h"
#include "core/time_step.h"
#include "core/world_state.h"
#include "support/same_bits.h"

namespace corvanta {
namespace {

const char* Name(Formula f) { return FormulaName(f); }

using test::FirstDifference;

// Full 64-bit significands, so a changed rounding anywhere shows.
class RandomReals {
 public:
  explicit RandomReals(std::uint64_t seed) : rng_(seed) {}
  Real Uniform(Real lo, Real hi) {
    const Real unit = static_cast<Real>(rng_()) / 18446744073709551616.0L;
    return lo + (hi - lo) * unit;
  }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

 private:
  std::mt19937_64 rng_;
};

// 48 slots, most live; some pairs of opposite parity share A and B so that
// annihilation has something to do; a few live slots carry next-step values
// that differ from their current ones (an edit left with Cancel); dead slots
// hold values that must not matter.
WorldState RandomWorld(std::uint64_t seed, bool annihilation) {
  RandomReals rnd(seed);
  WorldState w;
  w.PondonCount = MaxPondons;
  w.TimeStep = rnd.Uniform(0.0005L, 0.002L);
  w.AnnOn = annihilation ? 1 : 0;
  w.AnnDistance = 0.25L;
  for (int i = 1; i <= MaxPondons; ++i) {
    w.Present[i] = rnd.Chance(0.85) ? 1 : 0;
    w.ParamA[i] = rnd.Uniform(-0.6L, 0.6L);
    w.ParamB[i] = rnd.Uniform(0.05L, 1.5L);
    if (i % 2 == 0 && rnd.Chance(0.3)) {  // a twin of the odd slot before it
      w.ParamA[i] = w.ParamA[i - 1];
      w.ParamB[i] = w.ParamB[i - 1];
    }
    w.PosX[i] = rnd.Uniform(-2.5L, 2.5L);
    w.PosY[i] = rnd.Uniform(-2.5L, 2.5L);
    w.PosZ[i] = rnd.Uniform(-2.5L, 2.5L);
    w.VelV[i] = rnd.Uniform(-0.3L, 0.3L);
    w.VelU[i] = rnd.Uniform(-0.3L, 0.3L);
    w.VelW[i] = rnd.Uniform(-0.3L, 0.3L);
    if (w.ParamB[i] == w.ParamB[i - 1] && i % 2 == 0) {
      // Starts beside its twin, moving towards it.
      w.PosX[i] = w.PosX[i - 1] + 0.3L;
      w.PosY[i] = w.PosY[i - 1] + 0.01L;
      w.PosZ[i] = w.PosZ[i - 1] - 0.01L;
      w.VelV[i] = -0.4L;
      w.VelV[i - 1] = 0.4L;
    }
    w.FigX[i] = w.PosX[i];
    w.FigY[i] = w.PosY[i];
    w.FigZ[i] = w.PosZ[i];
  }
  for (int i = 1; i <= MaxPondons; ++i) {
    if (w.Present[i] == 0 && i % 3 == 0) w.PosX[i] = w.PosY[i] = w.PosZ[i] = 0;
    w.NewX[i] = w.PosX[i];
    w.NewY[i] = w.PosY[i];
    w.NewZ[i] = w.PosZ[i];
    w.NewV[i] = w.VelV[i];
    w.NewU[i] = w.VelU[i];
    w.NewW[i] = w.VelW[i];
    if (i % 7 == 3) {
      w.NewX[i] += 0.125L;
      w.NewW[i] -= 0.0625L;
    }
  }
  return w;
}

// One step both ways. nullopt when it went through, else the error message;
// the caller compares the worlds.
template <typename Step>
std::optional<std::string> StepOrError(WorldState& w, Formula f, Step step) {
  try {
    step(w, f);
  } catch (const ArithmeticError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

struct RandomCase {
  Formula formula;
  bool annihilation;
};

void PrintTo(const RandomCase& c, std::ostream* os) {
  *os << Name(c.formula) << (c.annihilation ? " with annihilation" : " without annihilation");
}

class FastStepRandomWorlds : public testing::TestWithParam<RandomCase> {};

TEST_P(FastStepRandomWorlds, SameBitsAsTheStraightforwardStepOverManySteps) {
  const RandomCase c = GetParam();
  constexpr int Steps = 250;
  for (std::uint64_t seed : {11u}) {
    WorldState fast = RandomWorld(seed * 10 + static_cast<int>(c.formula), c.annihilation);
    WorldState ref = fast;
    int step = 0;
    for (; step < Steps; ++step) {
      // The fast first half on its own must take its own path whenever the
      // straightforward step succeeds, so that the comparison below is
      // really between the two evaluations.
      WorldState probe = fast;
      const bool fastPath = TryComputeNextFast(probe, c.formula);
      const auto refError = StepOrError(ref, c.formula, AdvanceStepReference);
      const auto fastError = StepOrError(fast, c.formula, AdvanceStep);
      ASSERT_EQ(refError, fastError) << Name(c.formula) << " seed " << seed << " step " << step;
      ASSERT_EQ(FirstDifference(fast, ref), "")
          << Name(c.formula) << " seed " << seed << " step " << step;
      if (refError) {
        EXPECT_FALSE(fastPath);
        break;
      }
      ASSERT_TRUE(fastPath) << "step " << step;
    }
    // The worlds must move for hundreds of steps, or the comparison is idle.
    EXPECT_GE(step, 100) << Name(c.formula) << " seed " << seed;
    if (c.annihilation) {
      int live = 0;
      for (int i = 1; i <= MaxPondons; ++i) live += fast.Present[i];
      const WorldState start = RandomWorld(seed * 10 + static_cast<int>(c.formula), true);
      int liveAtStart = 0;
      for (int i = 1; i <= MaxPondons; ++i) liveAtStart += start.Present[i];
      EXPECT_LT(live, liveAtStart) << "no pair annihilated; the case tests nothing";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllFormulas, FastStepRandomWorlds,
    testing::Values(RandomCase{Formula::E, false}, RandomCase{Formula::E, true},
                    RandomCase{Formula::P, false}, RandomCase{Formula::P, true},
                    RandomCase{Formula::SE, false}, RandomCase{Formula::SE, true},
                    RandomCase{Formula::SP, false}, RandomCase{Formula::SP, true},
                    RandomCase{Formula::Zero, false}, RandomCase{Formula::Zero, true}),
    [](const testing::TestParamInfo<RandomCase>& info) {
      return std::string(Name(info.param.formula)) + (info.param.annihilation ? "_Ann" : "_NoAnn");
    });

// 48 pondons on a 4 x 3 x 4 lattice: most pairs share a coordinate exactly,
// so many displacements are exactly zero (and their negations -0). The first
// steps are where that holds; the fast step must still give the same bits.
TEST(FastStep, SameBitsWhenManyDisplacementsAreExactlyZero) {
  WorldState lattice;
  lattice.PondonCount = MaxPondons;
  lattice.TimeStep = 0.001L;
  int slot = 1;
  for (int x = -1; x <= 2; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 2; ++z, ++slot) {
        lattice.Present[slot] = 1;
        lattice.ParamA[slot] = 0.25L + slot / 64.0L;
        lattice.ParamB[slot] = 0.5L + (slot % 5) / 8.0L;
        lattice.PosX[slot] = lattice.NewX[slot] = lattice.FigX[slot] = x;
        lattice.PosY[slot] = lattice.NewY[slot] = lattice.FigY[slot] = y;
        lattice.PosZ[slot] = lattice.NewZ[slot] = lattice.FigZ[slot] = z;
      }
  for (Formula f : AllFormulas) {
    WorldState fast = lattice;
    WorldState ref = lattice;
    for (int step = 0; step < 5; ++step) {
      WorldState probe = fast;
      ASSERT_TRUE(TryComputeNextFast(probe, f)) << Name(f) << " step " << step;
      ASSERT_EQ(StepOrError(ref, f, AdvanceStepReference), std::nullopt) << Name(f);
      ASSERT_EQ(StepOrError(fast, f, AdvanceStep), std::nullopt) << Name(f);
      ASSERT_EQ(FirstDifference(fast, ref), "") << Name(f) << " step " << step;
    }
  }
}

// Worlds whose step fails: the fast step must raise the straightforward
// step's error and leave the same state (current arrays as before, next-step
// arrays equal to them).
struct FailingWorld {
  const char* name;
  void (*make)(WorldState&);
};

void TwoLive(WorldState& w, int i, int j) {
  w.PondonCount = MaxPondons;
  w.TimeStep = 0.001L;
  w.Present[i] = w.Present[j] = 1;
  w.ParamA[i] = w.ParamA[j] = 0.5L;
  w.ParamB[i] = w.ParamB[j] = 0.75L;
  w.PosX[i] = 0.25L;
  w.PosX[j] = -0.5L;
  w.PosY[j] = 0.125L;
}

void SyncNext(WorldState& w) {
  w.NewX = w.PosX;
  w.NewY = w.PosY;
  w.NewZ = w.PosZ;
  w.NewV = w.VelV;
  w.NewU = w.VelU;
  w.NewW = w.VelW;
  // A Cancel-edited slot: its next-step values differ and must come back
  // equal to the current ones after the failure.
  w.NewV[3] = 7;
}

const FailingWorld FailingWorlds[] = {
    {"coincident pair", [](WorldState& w) {
       TwoLive(w, 7, 20);
       w.PosX[20] = w.PosX[7];
       w.PosY[20] = w.PosY[7];
       w.Present[3] = 1;
       w.PosX[3] = 2;
     }},
    {"coincident pair among slots 1 to 5", [](WorldState& w) {
       TwoLive(w, 2, 4);
       w.PosX[4] = w.PosX[2];
       w.PosY[4] = w.PosY[2];
       w.Present[9] = 1;
       w.PosZ[9] = 3;
     }},
    {"overflowing factor", [](WorldState& w) {
       TwoLive(w, 6, 9);
       w.ParamB[6] = -40000;
       w.PosX[9] = 0.251L;
       w.PosY[9] = 0;
     }},
    {"position that is not a number", [](WorldState& w) {
       TwoLive(w, 10, 11);
       w.PosZ[11] = __builtin_nanl("");
     }},
    {"distance that overflows", [](WorldState& w) {
       TwoLive(w, 12, 13);
       w.PosX[13] = -1e4000L;
       w.PosX[12] = 1e4000L;
     }},
    {"velocity that overflows", [](WorldState& w) {
       TwoLive(w, 14, 15);
       w.VelW[15] = 1e4932L;
       w.TimeStep = 1e10L;
     }},
};

TEST(FastStep, FailingStepGivesTheSameErrorAndState) {
  for (const FailingWorld& c : FailingWorlds) {
    bool failedSomewhere = false;
    for (Formula f : AllFormulas) {
      WorldState start;
      c.make(start);
      SyncNext(start);
      WorldState fast = start;
      WorldState ref = start;
      const auto refError = StepOrError(ref, f, AdvanceStepReference);
      const auto fastError = StepOrError(fast, f, AdvanceStep);
      EXPECT_EQ(fastError, refError) << c.name << " under " << Name(f);
      EXPECT_EQ(FirstDifference(fast, ref), "") << c.name << " under " << Name(f);
      if (!refError) continue;  // this world fails under other formulas only
      failedSomewhere = true;
      // Current arrays as before the step, next-step arrays equal to them.
      WorldState expected = start;
      RestoreNextStepArrays(expected);
      EXPECT_EQ(FirstDifference(fast, expected), "") << c.name << " under " << Name(f);
      // The fast first half alone reports the failure and changes nothing.
      WorldState probe = start;
      EXPECT_FALSE(TryComputeNextFast(probe, f)) << c.name << " under " << Name(f);
      EXPECT_EQ(FirstDifference(probe, start), "") << c.name << " under " << Name(f);
    }
    EXPECT_TRUE(failedSomewhere) << c.name << " fails under no formula and tests nothing";
  }
}

}  // namespace
}  // namespace corvanta
