// The fast step, on one thread and on several, against the straightforward
// one: the same bits after every step of long runs, the same error at the
// same step with the same state left behind, and the sine and cosine taken
// from one sincosl call only where the library gives it the same bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fast_step.h"
#include "core/real.h"
#include "core/run_step.h"
#include "core/step_threads.h"
#include "core/time_step.h"
#include "core/world_state.h"
#include "support/same_bits.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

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

// 48 slots, a share of them live; some pairs of opposite parity share A and
// B and start beside each other moving closer, so that annihilation has
// something to do after a few hundred steps; a few live slots carry
// next-step values that differ from their current ones (an edit left with
// Cancel); dead slots hold values that must not matter.
WorldState RandomWorld(std::uint64_t seed, bool annihilation, double live = 0.85) {
  RandomReals rnd(seed);
  WorldState w;
  w.PondonCount = MaxPondons;
  w.TimeStep = rnd.Uniform(0.0005L, 0.002L);
  w.AnnOn = annihilation ? 1 : 0;
  w.AnnDistance = 0.25L;
  bool twin[MaxPondons + 1] = {};
  for (int i = 1; i <= MaxPondons; ++i) {
    w.Present[i] = rnd.Chance(live) ? 1 : 0;
    w.ParamA[i] = rnd.Uniform(-0.6L, 0.6L);
    w.ParamB[i] = rnd.Uniform(0.05L, 1.5L);
    w.PosX[i] = rnd.Uniform(-2.5L, 2.5L);
    w.PosY[i] = rnd.Uniform(-2.5L, 2.5L);
    w.PosZ[i] = rnd.Uniform(-2.5L, 2.5L);
    w.VelV[i] = rnd.Uniform(-0.3L, 0.3L);
    w.VelU[i] = rnd.Uniform(-0.3L, 0.3L);
    w.VelW[i] = rnd.Uniform(-0.3L, 0.3L);
    if (i % 2 == 0 && rnd.Chance(0.3)) {
      // A twin of the odd slot before it, beside it and moving towards it.
      twin[i] = twin[i - 1] = true;
      w.Present[i] = w.Present[i - 1] = 1;
      w.ParamA[i] = w.ParamA[i - 1];
      w.ParamB[i] = w.ParamB[i - 1];
      w.PosX[i] = w.PosX[i - 1] + 0.3L;
      w.PosY[i] = w.PosY[i - 1] + 0.01L;
      w.PosZ[i] = w.PosZ[i - 1] - 0.01L;
      w.VelV[i] = -0.4L;
      w.VelV[i - 1] = 0.4L;
    }
  }
  SyncAllSlotCopies(w);
  for (int i = 1; i <= MaxPondons; ++i) {
    if (w.Present[i] == 0 && i % 3 == 0) w.PosX[i] = w.PosY[i] = w.PosZ[i] = 0;
    if (i % 7 == 3 && !twin[i]) {
      w.NewX[i] += 0.125L;
      w.NewW[i] -= 0.0625L;
    }
  }
  return w;
}

int LiveCount(const WorldState& w) {
  int live = 0;
  for (int i = 1; i <= MaxPondons; ++i) live += w.Present[i] != 0;
  return live;
}

// One step. nullopt when it went through, else the error as the programs
// show it, the failure and the pair it names; the caller compares the worlds.
template <typename Step>
std::optional<std::string> StepOrError(WorldState& w, Formula f, Step step) {
  try {
    step(w, f);
  } catch (const ArithmeticError& e) {
    return e.Text();
  }
  return std::nullopt;
}

// The step the programs run on N threads of one pool of 8, every step on
// all N whatever the number of live pondons; N = 1 is the one-thread
// AdvanceStep. Or, with Changing, on a count that changes from step to step
// along a fixed schedule (as a tuner's choice does, but at every step); or,
// with Adapting, on a pool of its own that chooses as the programs' do.
class ThreadedStep {
 public:
  static constexpr int Changing = 0, Adapting = -1;
  ThreadedStep(int n, StepThreads& pool) : n_(n), pool_(&pool) {}
  int N() const { return n_; }
  std::string Name() const {
    return n_ == Changing ? "changing threads" : n_ == Adapting ? "adapting threads" : std::to_string(n_) + " threads";
  }
  void operator()(WorldState& w, Formula f) {
    if (n_ == 1) {
      AdvanceStep(w, f);
      return;
    }
    Choose();
    AdvanceStep(w, f, *pool_);
  }
  // The fast first half alone, on a copy: whether it took its own path.
  bool FastPathTaken(const WorldState& w, Formula f) {
    WorldState probe = w;
    if (n_ == 1) return TryComputeNextFast(probe, f);
    Choose();
    return TryComputeNextFast(probe, f, *pool_);
  }

 private:
  void Choose() {
    static constexpr int Schedule[] = {2, 8, 1, 3, 7, 4, 6, 5, 8, 2};
    if (n_ == Changing) {
      pool_->UseThreads(Schedule[step_++ % std::size(Schedule)]);
    } else if (n_ == Adapting) {
      if (!own_) own_ = std::make_shared<StepThreads>(8);
      pool_ = own_.get();
    } else {
      pool_->UseThreads(n_);
    }
  }

  int n_;
  StepThreads* pool_;
  std::shared_ptr<StepThreads> own_;  // Adapting's
  std::size_t step_ = 0;
};

constexpr int ThreadCounts[] = {1, 2, 3, 4, 8, ThreadedStep::Changing, ThreadedStep::Adapting};

std::vector<ThreadedStep> StepsOnEveryThreadCount(StepThreads& pool) {
  std::vector<ThreadedStep> kinds;
  for (int n : ThreadCounts) kinds.emplace_back(n, pool);
  return kinds;
}

// What a run of the reference and of the threaded steps in lockstep came to.
struct RunOutcome {
  int Steps = 0;                      // completed steps
  std::optional<std::string> Error;   // the error that ended the run
  int FirstAnnihilation = -1;         // step after which the live count first fell
};

// Runs `start` for up to `steps` steps with the reference step and with
// the fast step on every thread count, comparing every array after every
// step and the error that ends the run, if any. Checks now and then that
// the fast path did its own work rather than falling back.
RunOutcome RunInLockstep(const WorldState& start, Formula f, int steps) {
  StepThreads pool(8);
  std::vector<ThreadedStep> kinds = StepsOnEveryThreadCount(pool);
  WorldState ref = start;
  std::vector<WorldState> fast(kinds.size(), start);
  RunOutcome out;
  for (; out.Steps < steps; ++out.Steps) {
    const bool probe = out.Steps % 10 == 0;
    const int liveBefore = LiveCount(ref);
    const auto refError = StepOrError(ref, f, AdvanceStepReference);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const bool fastPath = probe && !refError && kinds[k].FastPathTaken(fast[k], f);
      const auto error = StepOrError(fast[k], f, [&](WorldState& w, Formula g) { kinds[k](w, g); });
      EXPECT_EQ(error, refError) << kinds[k].Name() << ", step " << out.Steps;
      const std::string diff = FirstDifference(fast[k], ref);
      EXPECT_EQ(diff, "") << kinds[k].Name() << ", step " << out.Steps;
      if (error != refError || !diff.empty()) return out;
      if (probe && !refError) {
        EXPECT_TRUE(fastPath) << kinds[k].Name() << " fell back at step " << out.Steps;
      }
    }
    if (refError) {
      out.Error = refError;
      return out;
    }
    if (out.FirstAnnihilation < 0 && LiveCount(ref) < liveBefore) out.FirstAnnihilation = out.Steps;
  }
  return out;
}

struct RunCase {
  Formula formula;
  bool annihilation;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << FormulaName(c.formula) << (c.annihilation ? " with annihilation" : " without annihilation");
}

class FastStepThreads : public testing::TestWithParam<RunCase> {};

// A thousand steps of about 24 live pondons (a few hundred pairs, so that
// the blocks of 8 threads break rows in many places).
TEST_P(FastStepThreads, SameBitsAsTheReferenceAfterEveryStepOfALongRun) {
  const RunCase c = GetParam();
  const WorldState start = RandomWorld(17 + static_cast<int>(c.formula), c.annihilation, 0.4);
  const RunOutcome out = RunInLockstep(start, c.formula, 1000);
  EXPECT_EQ(out.Steps, 1000) << "the run ended early: " << out.Error.value_or("a difference");
  if (c.annihilation) {
    EXPECT_GT(out.FirstAnnihilation, 10) << "no pondons annihilated in mid-run";
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllFormulas, FastStepThreads,
    testing::Values(RunCase{Formula::E, false}, RunCase{Formula::E, true},
                    RunCase{Formula::P, false}, RunCase{Formula::P, true},
                    RunCase{Formula::SE, false}, RunCase{Formula::SE, true},
                    RunCase{Formula::SP, false}, RunCase{Formula::SP, true},
                    RunCase{Formula::Zero, false}, RunCase{Formula::Zero, true}),
    [](const testing::TestParamInfo<RunCase>& info) {
      return std::string(FormulaName(info.param.formula)) + (info.param.annihilation ? "_Ann" : "_NoAnn");
    });

// Every slot live: the last row and the last pair are in the shares too.
TEST(FastStepThreads, SameBitsWithAllFortyEightLive) {
  for (Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    const WorldState start = RandomWorld(23, true, 1.0);
    ASSERT_EQ(LiveCount(start), MaxPondons);
    EXPECT_EQ(RunInLockstep(start, f, 100).Steps, 100);
  }
}

// A run that fails in its middle: one more pondon, far out and closing in,
// whose factor grows beyond the range of extended reals once it is near
// enough (its A is so small that until then it hardly acts on the others).
// Under Zero it moves so fast that its squared distance overflows.
struct MidRunFailure {
  Formula formula;
  Real B, X, V;  // the far pondon's B, start and velocity along x
  const char* message;
};

const MidRunFailure MidRunFailures[] = {
    {Formula::E, -40000, 8, -2, "Floating point overflow"},
    {Formula::P, 40000, 12, -4, "Floating point overflow"},
    {Formula::SE, -40000, 12, -4, "Floating point overflow"},
    {Formula::SP, 40000, 16, -4, "Floating point overflow"},
    {Formula::Zero, 1, 0, 1.1e2466L / (300 * 0.002L), "Floating point overflow"},
};

TEST(FastStepThreads, ErrorInMidRunComesAtTheSameStepWithTheSameMessageAndState) {
  for (const MidRunFailure& c : MidRunFailures) {
    SCOPED_TRACE(FormulaName(c.formula));
    WorldState start = RandomWorld(29, true, 0.4);
    start.TimeStep = 0.002L;
    const int far = MaxPondons;
    start.Present[far] = 1;
    start.ParamA[far] = 1e-4935L;
    start.ParamB[far] = c.B;
    start.PosX[far] = c.X;
    start.PosY[far] = start.PosZ[far] = 0;
    start.VelV[far] = c.V;
    start.VelU[far] = start.VelW[far] = 0;
    SyncSlotCopies(start, far);
    const RunOutcome out = RunInLockstep(start, c.formula, 1000);
    EXPECT_EQ(out.Error.value_or("no error").rfind(c.message, 0), 0u) << out.Error.value_or("no error");
    EXPECT_GT(out.Steps, 50) << "the error should come in mid-run";
  }
}

// Many steps in one call, as a binding or a script would ask for them: on
// the adapting default, on fixed counts and on one thread, the same world as
// step after step on one thread, also when an error ends the run midway
// (then the steps before it are kept and the error is the same).
TEST(FastStepThreads, ManyStepsInOneCallOnAnyCount) {
  const MidRunFailure& failing = MidRunFailures[0];
  for (const bool fails : {false, true}) {
    WorldState start = RandomWorld(29, true, 0.4);
    start.TimeStep = 0.002L;
    if (fails) {
      const int far = MaxPondons;
      start.Present[far] = 1;
      start.ParamA[far] = 1e-4935L;
      start.ParamB[far] = failing.B;
      start.PosX[far] = failing.X;
      start.PosY[far] = start.PosZ[far] = 0;
      start.VelV[far] = failing.V;
      start.VelU[far] = start.VelW[far] = 0;
      SyncSlotCopies(start, far);
    }
    WorldState one = start;
    std::optional<std::string> oneError;
    for (int s = 0; s < 1000 && !oneError; ++s) oneError = StepOrError(one, failing.formula, [](WorldState& w, Formula f) { AdvanceStep(w, f); });
    ASSERT_EQ(oneError.has_value(), fails);
    for (const int threads : {0, 1, 3}) {
      WorldState w = start;
      const auto error = StepOrError(w, failing.formula, [&](WorldState& x, Formula f) { AdvanceSteps(x, f, 1000, threads); });
      EXPECT_EQ(error, oneError) << threads << " threads";
      EXPECT_EQ(FirstDifference(w, one), "") << threads << " threads";
    }
  }
}

// Worlds with fewer live pondons than threads, and none or one at all.
TEST(FastStepThreads, FewLivePondons) {
  for (int live : {0, 1, 2, 3, 7}) {
    WorldState start = RandomWorld(5, false);
    for (int i = 1; i <= MaxPondons; ++i) start.Present[i] = 0;
    for (int i = 1, placed = 0; placed < live; i += 7, ++placed) start.Present[i] = 1;
    for (Formula f : AllFormulas) {
      SCOPED_TRACE(std::string(FormulaName(f)) + ", live " + std::to_string(live));
      EXPECT_EQ(RunInLockstep(start, f, 20).Steps, 20);
    }
  }
}

// 48 pondons on a 4 x 3 x 4 lattice: most pairs share a coordinate exactly,
// so many displacements are exactly zero (and their negations -0). The first
// steps are where that holds; the fast step must still give the same bits.
TEST(FastStepThreads, SameBitsWhenManyDisplacementsAreExactlyZero) {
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
        lattice.PosX[slot] = x;
        lattice.PosY[slot] = y;
        lattice.PosZ[slot] = z;
      }
  SyncAllSlotCopies(lattice);
  for (Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    EXPECT_EQ(RunInLockstep(lattice, f, 5).Steps, 5);
  }
}

// Worlds whose first step fails: every thread count must raise the
// reference step's error and leave the same state (current arrays as
// before, next-step arrays equal to them), and the fast first half alone
// must report the failure and change nothing.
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

// Many live pondons around the failing pair, so that the failure lands on
// some thread's block or slots other than the caller's.
void AddBystanders(WorldState& w) {
  RandomReals rnd(3);
  for (int i = 21; i <= MaxPondons; ++i) {
    w.Present[i] = 1;
    w.ParamA[i] = rnd.Uniform(-0.6L, 0.6L);
    w.ParamB[i] = rnd.Uniform(0.05L, 1.5L);
    w.PosX[i] = rnd.Uniform(3, 6);
    w.PosY[i] = rnd.Uniform(3, 6);
    w.PosZ[i] = rnd.Uniform(3, 6);
  }
}

TEST(FastStepThreads, FailingStepGivesTheSameErrorAndState) {
  StepThreads pool(8);
  std::vector<ThreadedStep> kinds = StepsOnEveryThreadCount(pool);
  for (const FailingWorld& c : FailingWorlds) {
    for (bool crowd : {false, true}) {
      bool failedSomewhere = false;
      for (Formula f : AllFormulas) {
        SCOPED_TRACE(std::string(c.name) + (crowd ? " among many" : "") + " under " + FormulaName(f));
        WorldState start;
        c.make(start);
        if (crowd) AddBystanders(start);
        SyncAllSlotCopies(start);
        start.NewV[3] = 7;  // Cancel-edited: must come back equal to VelV after a failure
        WorldState ref = start;
        const auto refError = StepOrError(ref, f, AdvanceStepReference);
        failedSomewhere = failedSomewhere || refError.has_value();
        for (ThreadedStep& kind : kinds) {
          SCOPED_TRACE(kind.Name());
          WorldState fast = start;
          EXPECT_EQ(StepOrError(fast, f, [&](WorldState& w, Formula g) { kind(w, g); }), refError);
          EXPECT_EQ(FirstDifference(fast, ref), "");
          if (!refError) continue;  // this world fails under other formulas only
          WorldState expected = start;
          RestoreNextStepArrays(expected);
          EXPECT_EQ(FirstDifference(fast, expected), "");
          WorldState probe = start;
          EXPECT_FALSE(kind.FastPathTaken(probe, f));
          EXPECT_EQ(FirstDifference(probe, start), "");
        }
      }
      EXPECT_TRUE(failedSomewhere) << c.name << " fails under no formula and tests nothing";
    }
  }
}

// The workers take the caller's rounding for the step: under rounding
// downwards the threaded step gives the one-thread step's bits, which are
// not those of rounding to nearest.
TEST(FastStepThreads, WorkersRoundAsTheCallerDoes) {
  const WorldState start = RandomWorld(41, false);
  StepThreads threads(4);
  threads.UseThreads(4);
  for (Formula f : {Formula::E, Formula::SP}) {
    SCOPED_TRACE(FormulaName(f));
    WorldState nearest = start, one = start, many = start;
    ASSERT_TRUE(TryComputeNextFast(nearest, f));
    ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
    const bool oneFast = TryComputeNextFast(one, f);
    const bool manyFast = TryComputeNextFast(many, f, threads);
    std::fesetround(FE_TONEAREST);
    ASSERT_TRUE(oneFast && manyFast);
    EXPECT_EQ(FirstDifference(many, one), "");
    EXPECT_NE(FirstDifference(one, nearest), "") << "rounding downwards changed nothing";
  }
}

// Side work handed to a step (the window measures the world there) sees the
// world before the step, runs once, changes no bit of the step, on the
// threads, on one of them and without them; a side work that throws fails
// the step with the world as it was.
TEST(FastStepThreads, SideWorkSeesTheWorldBeforeTheStepAndChangesNoBits) {
  const WorldState start = RandomWorld(17, true);
  StepThreads threads(4);
  for (const int n : {0, 1, 4}) {  // 0: no threads
    threads.UseThreads(std::max(n, 1));
    for (Formula f : AllFormulas) {
      SCOPED_TRACE(std::to_string(n) + " threads, " + FormulaName(f));
      StepThreads* const given = n == 0 ? nullptr : &threads;
      WorldState plain = start, sided = start;
      RunOneStep(plain, f, given);
      int calls = 0;
      std::string seen = "not called";
      auto side = [&] {
        ++calls;
        seen = FirstDifference(sided, start);
      };
      RunOneStep(sided, f, given, SideWork(side));
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(seen, "");
      EXPECT_EQ(FirstDifference(sided, plain), "");
      WorldState failing = start;
      auto thrower = [] { throw std::runtime_error("side"); };
      EXPECT_THROW(RunOneStep(failing, f, given, SideWork(thrower)), std::runtime_error);
      WorldState expected = start;
      RestoreNextStepArrays(expected);
      EXPECT_EQ(FirstDifference(failing, expected), "");
    }
  }
}

// ---------------------------------------------------------------------------
// equal B

// Where two live pondons have B of the same bits, the step computes their
// factors' exponential (and the exponent before it) once for both ends. The
// B of a world, by pattern: every live pondon the same, every one different,
// or a few values shared by many, among them values that have the same
// significand and differ in the exponent or the sign only (0.75, 1.5, -0.75,
// 0.375), and +0 beside -0, so that a key that sees less than all ten bytes
// shares a factor it must not. Annihilating twins keep their shared B.
struct EqualBCase {
  const char* name;
  std::vector<Real> values;  // slot i takes values[i % size]; empty: all different
};

const EqualBCase EqualBCases[] = {
    {"all equal", {0.8125L}},
    {"all different", {}},
    {"mixed", {0.75L, 1.5L, 0.75L, -0.75L, 0.375L, 1.1L, 0.75L}},
    {"mixed with signed zeros", {0.0L, 0.6L, -0.0L, 0.6L, 1.2L}},
};

void PrintTo(const EqualBCase& c, std::ostream* os) { *os << c.name; }

WorldState WithB(WorldState w, const EqualBCase& c) {
  if (c.values.empty()) return w;  // RandomWorld's B differ but for twins
  for (int i = 1; i <= MaxPondons; ++i) {
    const bool twin = i % 2 == 0 && w.ParamB[i] == w.ParamB[i - 1] && w.ParamA[i] == w.ParamA[i - 1];
    w.ParamB[i] = twin ? w.ParamB[i - 1] : c.values[i % c.values.size()];
  }
  return w;
}

class EqualB : public testing::TestWithParam<EqualBCase> {};

TEST_P(EqualB, SameBitsAsTheReferenceOnEveryThreadCount) {
  for (Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    const WorldState start = WithB(RandomWorld(31, true, 0.7), GetParam());
    const RunOutcome out = RunInLockstep(start, f, 150);
    EXPECT_EQ(out.Steps, 150) << "the run ended early: " << out.Error.value_or("a difference");
  }
}

// An overflowing factor, where the two ends of the failing pair share their
// B (and so their call) and where they do not, among many pondons that share
// theirs: the same error, from the same pair, with the same state as the
// reference, on every thread count.
TEST_P(EqualB, OverflowingFactorGivesTheSameErrorAndState) {
  StepThreads pool(8);
  std::vector<ThreadedStep> kinds = StepsOnEveryThreadCount(pool);
  for (const bool sharedCall : {true, false}) {
    for (Formula f : {Formula::E, Formula::P, Formula::SE, Formula::SP}) {
      SCOPED_TRACE(std::string(FormulaName(f)) + (sharedCall ? ", both ends' B equal" : ", one end's"));
      WorldState start = WithB(RandomWorld(37, false, 0.8), GetParam());
      const Real huge = f == Formula::E || f == Formula::SE ? -40000 : 40000;
      start.Present[30] = start.Present[33] = 1;
      start.ParamB[30] = huge;
      start.ParamB[33] = sharedCall ? huge : start.ParamB[33];
      start.PosX[33] = start.PosX[30] + 0.125L;
      start.PosY[33] = start.PosY[30];
      start.PosZ[33] = start.PosZ[30];
      SyncAllSlotCopies(start);
      WorldState ref = start;
      const auto refError = StepOrError(ref, f, AdvanceStepReference);
      ASSERT_TRUE(refError.has_value()) << "the world does not fail and tests nothing";
      for (ThreadedStep& kind : kinds) {
        SCOPED_TRACE(kind.Name());
        WorldState fast = start;
        EXPECT_EQ(StepOrError(fast, f, [&](WorldState& w, Formula g) { kind(w, g); }), refError);
        EXPECT_EQ(FirstDifference(fast, ref), "");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Worlds, EqualB, testing::ValuesIn(EqualBCases),
                         [](const testing::TestParamInfo<EqualBCase>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// ---------------------------------------------------------------------------
// sincosl

// r·D for distances up to beyond any world's (D = 2.25), densely, then
// magnitudes up to the largest real, and the special values.
std::vector<Real> TrigArguments() {
  std::vector<Real> args = {0.0L,          -0.0L,     LDBL_TRUE_MIN, LDBL_MIN, 1e-4000L,
                            1e-300L,       1e-20L,    0x1p-32L,      0x1p63L,  0x1p64L,
                            0x1p64L + 0x1p12L, 1e19L, 1e30L,         1e300L,   1e4000L,
                            LDBL_MAX,      HUGE_VALL, -HUGE_VALL,    NAN,      -NAN,
                            -1.0L,         -45.0L};
  const Real quarterPi = 0.785398163397448309615660845819875721L;
  for (int k = 1; k <= 64; ++k) {
    const Real edge = k * quarterPi;  // where the argument reduction changes quadrant
    args.push_back(nextafterl(edge, 0));
    args.push_back(edge);
    args.push_back(nextafterl(edge, 100));
  }
  RandomReals rnd(7);
  for (int k = 0; k < 40000; ++k) args.push_back(rnd.Uniform(0, 45));
  for (int k = 0; k < 4000; ++k) args.push_back(expl(rnd.Uniform(-40, 11355)));
  return args;
}

Real (*volatile SinCall)(Real) = sinl;
Real (*volatile CosCall)(Real) = cosl;
void (*volatile SinCosCall)(Real, Real*, Real*) = sincosl;

TEST(SinCos, StepUsesSinCosExactlyWhereTheLibraryAgreesWithSinAndCos) {
  const std::vector<Real> args = TrigArguments();
  const bool agrees = SinCosAgrees({SinCall, CosCall, SinCosCall}, args);
  EXPECT_EQ(StepUsesSinCos(), agrees);
  if (!agrees) std::printf("this C library's sincosl differs from sinl and cosl: not used\n");
}

// A sincosl that differs from sinl and cosl in one way at one argument must
// be caught: in the last bit of either value, or in a flag.
Real Odd = 3.5L;
void SinCosWrongInLastBitOfSine(Real x, Real* s, Real* c) {
  sincosl(x, s, c);
  if (x == Odd) *s = nextafterl(*s, 2);
}
void SinCosWrongInLastBitOfCosine(Real x, Real* s, Real* c) {
  sincosl(x, s, c);
  if (x == Odd) *c = nextafterl(*c, 2);
}
void SinCosWithAnExtraFlag(Real x, Real* s, Real* c) {
  sincosl(x, s, c);
  if (x == Odd) std::feraiseexcept(FE_UNDERFLOW);
}
void SinCosMissingAFlag(Real x, Real* s, Real* c) {
  sincosl(x, s, c);
  if (std::isinf(x)) std::feclearexcept(FE_INVALID);
}

TEST(SinCos, DisagreementsAreFound) {
  const std::vector<Real> args = {0.5L, 1.0L, Odd, 10.0L, HUGE_VALL};
  ASSERT_TRUE(SinCosAgrees({SinCall, CosCall, SinCosCall}, args)) << "this library disagrees";
  for (auto wrong : {SinCosWrongInLastBitOfSine, SinCosWrongInLastBitOfCosine,
                     SinCosWithAnExtraFlag, SinCosMissingAFlag}) {
    EXPECT_FALSE(SinCosAgrees({SinCall, CosCall, wrong}, args));
  }
}

}  // namespace
}  // namespace corvanta
