// The double-precision step: the vector law against the straightforward
// double one (the same bits), against the 80-bit law (the same numbers to
// double's precision), the same errors as the 80-bit step with the world of
// before the step, and the worlds it refuses.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/double_path/double_law.h"
#include "core/double_path/double_step.h"
#include "core/double_path/double_world.h"
#include "core/errors.h"
#include "core/interaction.h"
#include "core/live_pondons.h"
#include "core/time_step.h"
#include "core/world_state.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

using test::MakeWorld;
using test::TestPondon;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The first value where two double worlds differ in any bit, or "".
std::string FirstDifference(const DoubleWorld& a, const DoubleWorld& b) {
  struct Field {
    const char* Name;
    SlotArray<double> DoubleWorld::*Array;
  };
  static const Field fields[] = {{"X", &DoubleWorld::X}, {"Y", &DoubleWorld::Y}, {"Z", &DoubleWorld::Z},
                                 {"V", &DoubleWorld::V}, {"U", &DoubleWorld::U}, {"W", &DoubleWorld::W}};
  for (const Field& f : fields)
    for (int i = 1; i <= MaxPondons; ++i)
      if (!SameBits((a.*f.Array)[i], (b.*f.Array)[i])) return std::string(f.Name) + "[" + std::to_string(i) + "]";
  if (!(a.Present == b.Present)) return "Present";
  return "";
}

// How the parameters B of a random world are chosen: the vector law shares
// the factor of a pair's two ends only where their B are the same bits.
enum class Bs { AllEqual, AllDifferent, Mixed };

// `live` live slots spread over 1..48 (some of them among the x-only slots
// 1 to 5), positions in a box of side 6 with no two closer than 0.3, A and
// B around 1, small velocities.
WorldState RandomWorld(std::uint64_t seed, int live, Bs bs) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<int> slots;
  for (int i = 1; i <= MaxPondons; ++i) slots.push_back(i);
  std::shuffle(slots.begin(), slots.end(), rng);
  slots.resize(static_cast<std::size_t>(live));
  std::vector<TestPondon> pondons;
  for (const int i : slots) {
    TestPondon p{i, 0, 0, 0};
    for (bool apart = false; !apart;) {
      p.X = 6 * unit(rng) - 3;
      p.Y = 6 * unit(rng) - 3;
      p.Z = 6 * unit(rng) - 3;
      apart = true;
      for (const TestPondon& o : pondons) {
        const Real d = std::sqrt((double)((p.X - o.X) * (p.X - o.X) + (p.Y - o.Y) * (p.Y - o.Y) + (p.Z - o.Z) * (p.Z - o.Z)));
        if (d < 0.3) apart = false;
      }
    }
    p.V = unit(rng) - 0.5;
    p.U = unit(rng) - 0.5;
    p.W = unit(rng) - 0.5;
    p.A = 0.5 + unit(rng);
    p.B = bs == Bs::AllEqual ? 1.25 : bs == Bs::AllDifferent ? 0.5 + unit(rng) : (unit(rng) < 0.5 ? 1.0 : 0.75);
    pondons.push_back(p);
  }
  return MakeWorld(pondons, 0.001L);
}

struct LawCase {
  Formula F;
  int Live;
  Bs B;
};

std::string CaseName(const testing::TestParamInfo<LawCase>& info) {
  const char* bs[] = {"EqualB", "DifferentB", "MixedB"};
  return std::string(FormulaName(info.param.F)) + "_" + std::to_string(info.param.Live) + "Live_" +
         bs[static_cast<int>(info.param.B)];
}

class DoubleLawTest : public testing::TestWithParam<LawCase> {
 protected:
  void SetUp() override {
    if (!MachineHasDoubleTarget()) GTEST_SKIP() << "this machine has no AVX2 with FMA";
  }
};

// Live counts that leave every number of tail lanes in the last block of a
// row, the smallest world and the full one.
const LawCase LawCases[] = {
    {Formula::E, 48, Bs::AllEqual},   {Formula::E, 48, Bs::AllDifferent}, {Formula::E, 7, Bs::Mixed},
    {Formula::P, 48, Bs::Mixed},      {Formula::P, 2, Bs::AllEqual},      {Formula::P, 13, Bs::AllDifferent},
    {Formula::SE, 48, Bs::AllEqual},  {Formula::SE, 9, Bs::AllDifferent}, {Formula::SE, 30, Bs::Mixed},
    {Formula::SP, 48, Bs::AllDifferent}, {Formula::SP, 5, Bs::Mixed},    {Formula::SP, 22, Bs::AllEqual},
    {Formula::Zero, 48, Bs::Mixed},   {Formula::Zero, 3, Bs::AllEqual},
};

// The vector step is the straightforward double step, bit for bit, step
// after step.
TEST_P(DoubleLawTest, VectorStepIsTheStraightforwardOneBitForBit) {
  const LawCase c = GetParam();
  DoubleWorld fast = ToDoubleWorld(RandomWorld(1000 + c.Live, c.Live, c.B));
  DoubleWorld slow = fast;
  for (int step = 1; step <= 30; ++step) {
    DoubleStep(fast, c.F);
    DoubleStepReference(slow, c.F);
    ASSERT_EQ(FirstDifference(fast, slow), "") << "step " << step;
  }
}

// The double law gives the 80-bit law's accelerations to double's
// precision: an independent check of the order of its terms.
TEST_P(DoubleLawTest, AccelerationsAreThe80BitOnesToDoublePrecision) {
  const LawCase c = GetParam();
  const WorldState w = RandomWorld(2000 + c.Live, c.Live, c.B);
  const DoubleWorld d = ToDoubleWorld(w);
  DoubleAccelerations a;
  ASSERT_TRUE(TryDoubleAccelerations(d, {d.X, d.Y, d.Z}, c.F, a));
  // The inputs are rounded to double first: compare with the 80-bit law on
  // the rounded world, to a few units of double's last place of the sum's
  // largest term.
  WorldState rounded = w;
  FromDoubleWorld(d, rounded);
  for (const int i : LivePondons(rounded)) {
    const SlotArray<double>* mine[] = {&a.X, &a.Y, &a.Z};
    const Axis axes[] = {Axis::X, Axis::Y, Axis::Z};
    for (int k = 0; k < (i < FirstSlotWithYZ ? 1 : 3); ++k) {
      const Real expected = Accel(rounded, i, axes[k], c.F);
      const double got = (*mine[k])[i];
      EXPECT_NEAR(got, (double)expected, 1e-13 * (1 + std::fabs((double)expected)))
          << "slot " << i << " axis " << k;
    }
    if (i < FirstSlotWithYZ) {
      EXPECT_EQ(a.Y[i], 0.0);
      EXPECT_EQ(a.Z[i], 0.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Worlds, DoubleLawTest, testing::ValuesIn(LawCases), CaseName);

WorldState Example(const std::string& name) {
  WorldState w;
  w.PondonCount = MaxPondons;
  ReadConfigFileOrThrow(w, std::string(CORVANTA_EXAMPLES_DIR) + "/" + name);
  RestoreConfig(w);
  return w;
}

// 1000 steps of the shipped pairs in double end where 1000 steps in 80 bits
// end, to 1e-12 of the distance the pair spans.
TEST(DoubleStep, ExamplePairsAgreeWithThe80BitRunOver1000Steps) {
  if (!MachineHasDoubleTarget()) GTEST_SKIP() << "this machine has no AVX2 with FMA";
  const struct {
    const char* File;
    Formula F;
  } cases[] = {{"bound-pair.zel", Formula::P}, {"se-pair.zel", Formula::SE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    WorldState extended = Example(c.File);
    WorldState dbl = extended;
    for (int s = 0; s < 1000; ++s) AdvanceStep(extended, c.F);
    EXPECT_EQ(AdvanceStepsDouble(dbl, c.F, 1000), 1000);
    EXPECT_EQ(dbl.StepCount, 1000);
    int live = 0;
    for (const int i : LivePondons(extended)) {
      ++live;
      const Real* pos[][2] = {{&extended.PosX[i], &dbl.PosX[i]},
                              {&extended.PosY[i], &dbl.PosY[i]},
                              {&extended.PosZ[i], &dbl.PosZ[i]}};
      for (const auto& p : pos) {
        const Real scale = std::max<Real>(std::fabs(*p[0]), 1);
        EXPECT_LE(std::fabs(*p[1] - *p[0]) / scale, 1e-12L) << "slot " << i;
      }
    }
    EXPECT_EQ(live, 2);
  }
}

// The bytes of a double run do not depend on the machine that has the
// target: every run's bytes are pinned here (an FNV-1a hash of the live
// slots' positions and velocities as doubles), as this program gave them
// with SLEEF 3.5 on AVX2 with FMA. A change of the library, of the target or
// of the order of any operation shows here; the run's metadata
// (DoubleTargetName) must then change with the pins.
std::uint64_t StateHash(const WorldState& w) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const int i : LivePondons(w)) {
    const double v[6] = {(double)w.PosX[i], (double)w.PosY[i], (double)w.PosZ[i],
                         (double)w.VelV[i], (double)w.VelU[i], (double)w.VelW[i]};
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, v, sizeof v);
    for (const unsigned char c : bytes) {
      h ^= c;
      h *= 1099511628211ULL;
    }
  }
  return h;
}

TEST(DoubleStep, RunsGiveTheirPinnedBytes) {
  if (!MachineHasDoubleTarget()) GTEST_SKIP() << "this machine has no AVX2 with FMA";
  const struct {
    const char* Name;
    std::function<WorldState()> World;
    Formula F;
    int Steps;
    std::uint64_t Hash;
  } cases[] = {
      {"se-pair", [] { return Example("se-pair.zel"); }, Formula::SE, 1000, 0x10b9538f9ce59bbfULL},
      {"bound-pair", [] { return Example("bound-pair.zel"); }, Formula::P, 1000, 0x1b4abfd246c891e3ULL},
      {"ring", [] { return Example("ring.zel"); }, Formula::E, 1000, 0x8b5c11014120de16ULL},
      {"48 live, E", [] { return RandomWorld(77, 48, Bs::AllDifferent); }, Formula::E, 200, 0x5ce4478c8e45e0d5ULL},
      {"48 live, P", [] { return RandomWorld(78, 48, Bs::Mixed); }, Formula::P, 200, 0xc97ff88af601d757ULL},
      {"48 live, SE", [] { return RandomWorld(79, 48, Bs::AllEqual); }, Formula::SE, 200, 0x8348f12ae405ea70ULL},
      {"45 live, SP", [] { return RandomWorld(80, 45, Bs::AllDifferent); }, Formula::SP, 200, 0xd0eb93f651051de5ULL},
  };
  for (const auto& c : cases) {
    WorldState w = c.World();
    AdvanceStepsDouble(w, c.F, c.Steps);
    EXPECT_EQ(StateHash(w), c.Hash) << c.Name << ": 0x" << std::hex << StateHash(w);
  }
}

// A world double cannot hold is refused before any step, with the slot and
// the value named; the world is not changed.
TEST(DoubleWorld, RefusesValuesDoubleCannotHold) {
  if (!MachineHasDoubleTarget()) GTEST_SKIP() << "this machine has no AVX2 with FMA";
  const struct {
    const char* Name;
    void (*Spoil)(WorldState&);
    const char* Named;
  } cases[] = {
      {"too large", [](WorldState& w) { w.PosX[7] = 1e400L; }, "slot 7: PosX = 1E400 does not fit a double"},
      {"too small", [](WorldState& w) { w.ParamB[9] = 1e-320L; }, "slot 9: B = 1E-320 does not fit a double"},
      {"NaN", [](WorldState& w) { w.VelW[9] = NAN; }, "slot 9: VelW = NAN does not fit a double"},
      {"infinity", [](WorldState& w) { w.PosY[3] = -HUGE_VALL; }, "slot 3: PosY = -INF does not fit a double"},
      {"time step", [](WorldState& w) { w.TimeStep = 1e-4000L; }, "the time step dt = 1E-4000 does not fit"},
      {"annihilation distance",
       [](WorldState& w) {
         w.AnnOn = 1;
         w.AnnDistance = 2e308L;
       },
       "the annihilation distance = 2E308 does not fit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WorldState w = MakeWorld({{3, 0, 0, 0}, {7, 1, 0, 0}, {9, 0, 1, 0}});
    c.Spoil(w);
    const WorldState before = w;
    try {
      AdvanceStepsDouble(w, Formula::E, 5);
      ADD_FAILURE() << "no error";
    } catch (const DoubleRangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << e.what();
    }
    EXPECT_EQ(w.StepCount, 0);
    EXPECT_TRUE(SameBits((double)w.PosX[7], (double)before.PosX[7]));
  }
  // Values that fit pass: the smallest normal double, the largest, and a
  // smaller one that is a double exactly.
  WorldState w = MakeWorld({{7, DBL_MIN, 0, 0}, {9, 0, DBL_MAX, 0}, {11, 0, 0, 0, 0, 0, 0, 1, DBL_TRUE_MIN}});
  EXPECT_NO_THROW(ToDoubleWorld(w));
  // Disabled annihilation's distance is not read.
  w.AnnDistance = 1e4000L;
  EXPECT_NO_THROW(ToDoubleWorld(w));
}

// The world goes in and comes back exactly where double holds it.
TEST(DoubleWorld, ConvertsBackExactly) {
  WorldState w = MakeWorld({{2, 0.1L, 0.2L, 0.3L, 0.4L, 0.5L, 0.6L}, {40, -3, 4, 5}});
  const DoubleWorld d = ToDoubleWorld(w);
  WorldState back = w;
  FromDoubleWorld(d, back);
  EXPECT_EQ(back.PosX[2], (Real)0.1);
  EXPECT_EQ(back.NewY[2], (Real)0.2);
  EXPECT_EQ(back.FigZ[2], (Real)0.3);
  EXPECT_EQ(back.NewW[2], (Real)(double)0.6L);
  EXPECT_EQ(back.PosX[40], -3);
  EXPECT_EQ(back.ParamA[2], w.ParamA[2]);
}

// A failing step throws the 80-bit step's error (failure and pair) and
// leaves the world as before the step, the steps before it kept; a term
// that overflows only in double ends the run as an overflow.
TEST(DoubleStep, ErrorsAreThe80BitStepsWithTheWorldBeforeTheStep) {
  if (!MachineHasDoubleTarget()) GTEST_SKIP() << "this machine has no AVX2 with FMA";
  const struct {
    const char* Name;
    Formula F;
    std::vector<TestPondon> Pondons;
    int StepsBefore;  // steps that go through first
    const char* Text;
    bool SameIn80Bits;  // the 80-bit step fails the same way at the same step
  } cases[] = {
      {"two at one place", Formula::E, {{6, 1, 1, 1}, {9, 2, 0, 0}, {12, 1, 1, 1}}, 0,
       "Floating point division by zero (pondons 6 and 12)", true},
      {"x-only pair at one place", Formula::SE, {{2, 1, 0, 0}, {4, 1, 0, 0}, {30, 0, 5, 0}}, 0,
       "Floating point division by zero (pondons 2 and 4)", true},
      {"overflows only in double", Formula::P,
       {{6, 0, 0, 0, 0, 0, 0, 1, 3000}, {7, 7.38905609893065L, 0, 0, 0, 0, 0, 1, 3000}}, 0,
       "Floating point overflow (pondons 6 and 7)", false},
      {"a power that overflows only in double, its reciprocal 0", Formula::E, {{6, 0, 0, 0}, {7, 1e125L, 0, 0}}, 0,
       "Floating point overflow (pondons 6 and 7)", false},
      {"a position beyond double after two steps", Formula::E, {{20, 1.7965e308L, 0, 0, 5e306L}}, 2,
       "Floating point overflow", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WorldState w = MakeWorld(c.Pondons, 0.01L);
    std::string expected = c.Text;
    if (c.SameIn80Bits) {
      WorldState extended = w;
      try {
        for (int s = 0; s < 10; ++s) AdvanceStep(extended, c.F);
        ADD_FAILURE() << "the 80-bit step does not fail";
      } catch (const ArithmeticError& e) {
        if (expected.empty()) expected = e.Text();
        EXPECT_EQ(e.Text(), expected);
      }
    }
    WorldState dbl = w;
    for (int s = 0; s < c.StepsBefore; ++s) AdvanceStep(w, c.F);  // the world the failing step starts from
    try {
      AdvanceStepsDouble(dbl, c.F, 10);
      ADD_FAILURE() << "no error";
    } catch (const ArithmeticError& e) {
      EXPECT_EQ(e.Text(), expected);
    }
    EXPECT_EQ(dbl.StepCount, c.StepsBefore);
    for (const int i : LivePondons(w)) {
      EXPECT_LE(std::fabs(dbl.PosX[i] - w.PosX[i]), 1e-14L * std::max<Real>(1, std::fabs(w.PosX[i]))) << "slot " << i;
      EXPECT_EQ(dbl.NewX[i], dbl.PosX[i]);
      EXPECT_EQ(dbl.NewV[i], dbl.VelV[i]);
    }
    // The double step on its own world: exactly the world before the step.
    if (c.StepsBefore == 0) {
      DoubleWorld d = ToDoubleWorld(MakeWorld(c.Pondons, 0.01L));
      const DoubleWorld before = d;
      EXPECT_THROW(DoubleStep(d, c.F), ArithmeticError);
      EXPECT_EQ(FirstDifference(d, before), "");
    }
  }
}

// Annihilation after the double step: the close pair of opposite parity
// goes, as in 80 bits, and the slots keep their last values.
TEST(DoubleStep, AnnihilatesAsThe80BitStep) {
  if (!MachineHasDoubleTarget()) GTEST_SKIP() << "this machine has no AVX2 with FMA";
  WorldState w = MakeWorld({{7, 0, 0, 0}, {8, 0.3L, 0, 0, -20, 0, 0}, {10, 0.3L, 0.002L, 0, -20, 0, 0},
                            {20, 5, 5, 5}},
                           0.005L, 0.05L);
  w.AnnOn = 1;
  WorldState extended = w;
  for (int s = 0; s < 3; ++s) AdvanceStep(extended, Formula::E);
  AdvanceStepsDouble(w, Formula::E, 3);
  for (int i = 1; i <= MaxPondons; ++i) EXPECT_EQ(w.Present[i], extended.Present[i]) << "slot " << i;
  EXPECT_EQ(w.Present[7], 0);
  EXPECT_EQ(w.Present[8], 0);
  EXPECT_EQ(w.Present[10], 1);
  EXPECT_NEAR((double)w.PosX[8], (double)extended.PosX[8], 1e-12);
}

}  // namespace
}  // namespace corvanta
