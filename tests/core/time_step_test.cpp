// One time step: what moves and how, annihilation of close pairs, the
// abandoned step on an arithmetic error, and a pinned trajectory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/interaction.h"
#include "core/real.h"
#include "core/step_threads.h"
#include "core/time_step.h"
#include "core/world_state.h"
#include "support/same_bits.h"
#include "support/test_world.h"

namespace corvanta {
namespace {


using Slot = test::TestPondon;
using test::MakeWorld;
using test::SameBits;

// Every field a step may touch, compared bit for bit (NaN equals itself).
void ExpectSameSimulation(const WorldState& a, const WorldState& b) {
  struct Field {
    const char* name;
    SlotArray<Real> WorldState::*array;
  };
  static const Field fields[] = {
      {"PosX", &WorldState::PosX}, {"PosY", &WorldState::PosY}, {"PosZ", &WorldState::PosZ},
      {"NewX", &WorldState::NewX}, {"NewY", &WorldState::NewY}, {"NewZ", &WorldState::NewZ},
      {"VelV", &WorldState::VelV}, {"VelU", &WorldState::VelU}, {"VelW", &WorldState::VelW},
      {"NewV", &WorldState::NewV}, {"NewU", &WorldState::NewU}, {"NewW", &WorldState::NewW},
      {"FigX", &WorldState::FigX}, {"FigY", &WorldState::FigY}, {"FigZ", &WorldState::FigZ},
  };
  for (const Field& f : fields) EXPECT_TRUE(SameBits(a.*f.array, b.*f.array)) << f.name;
  EXPECT_EQ(a.Present, b.Present);
}

// The step the programs run, on one thread and on several, and the
// straightforward one obey the same facts.
struct StepKind {
  const char* name;
  void (*run)(WorldState&, Formula);
};

void PrintTo(const StepKind& k, std::ostream* os) { *os << k.name << " step"; }

class Step : public ::testing::TestWithParam<StepKind> {
 protected:
  static void Run(WorldState& w, Formula f) { GetParam().run(w, f); }
};

// The program's step on three threads, every step on all three.
void ThreadedStep(WorldState& w, Formula f) {
  static StepThreads threads(3);
  threads.UseThreads(3);
  AdvanceStep(w, f, threads);
}

INSTANTIATE_TEST_SUITE_P(AllSteps, Step,
                         ::testing::Values(StepKind{"Program", AdvanceStep},
                                           StepKind{"ProgramOnThreads", ThreadedStep},
                                           StepKind{"Reference", AdvanceStepReference}),
                         [](const ::testing::TestParamInfo<StepKind>& info) { return std::string(info.param.name); });

// A mixed set: slots 1..5 (x only) and higher ones, off any common line.
std::vector<Slot> MixedSet() {
  return {
      {1, 0, 0, 0, 0.25L, 1, -1, 1, 0.5L},     {2, 1, 0.5L, -0.5L, 0, 2, 3, 1.5L, 1},
      {4, -1, 1, 0.5L, 0, -1, 1, 2, 0.25L},    {6, 0.5L, -1, 1, 0.5L, 0.25L, 0, 1, 1},
      {9, -0.5L, -0.5L, -1, 0, 0, 1, 0.75L, 2}, {17, 1.5L, 1, 1.5L, -1, 0, 0, 2, 0.5L},
  };
}

TEST_P(Step, SlotsOneToFiveMoveAlongXOnly) {
  for (Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    const WorldState before = MakeWorld(MixedSet());
    WorldState w = before;
    Run(w, f);
    for (int i : {1, 2, 4}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(w.PosY[i], before.PosY[i]);
      EXPECT_EQ(w.PosZ[i], before.PosZ[i]);
      EXPECT_EQ(w.VelU[i], before.VelU[i]);
      EXPECT_EQ(w.VelW[i], before.VelW[i]);
      EXPECT_EQ(w.FigY[i], before.FigY[i]);
      EXPECT_EQ(w.FigZ[i], before.FigZ[i]);
      EXPECT_EQ(w.NewY[i], before.NewY[i]);
      EXPECT_EQ(w.NewW[i], before.NewW[i]);
      if (f != Formula::Zero || before.VelV[i] != 0) {
        EXPECT_NE(w.PosX[i], before.PosX[i]);
      }
    }
    // The higher slots move in y and z as well, by a force or by their velocity.
    for (int i : {6, 9, 17}) {
      SCOPED_TRACE(i);
      if (f != Formula::Zero || before.VelU[i] != 0) {
        EXPECT_NE(w.PosY[i], before.PosY[i]);
      }
      if (f != Formula::Zero || before.VelW[i] != 0) {
        EXPECT_NE(w.PosZ[i], before.PosZ[i]);
      }
    }
  }
}

// From the start positions: velocity plus a*dt, then position plus the new
// velocity times dt; the drawing copy follows; invariant between steps holds.
TEST_P(Step, SemiImplicitEulerFromTheStartPositions) {
  for (Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    const WorldState before = MakeWorld(MixedSet());
    WorldState w = before;
    Run(w, f);
    const Real dt = before.TimeStep;
    for (const Slot& s : MixedSet()) {
      const int i = s.Slot;
      SCOPED_TRACE(i);
      const Real ax = AccelX(before, i, f);
      EXPECT_EQ(w.VelV[i], before.VelV[i] + ax * dt);
      EXPECT_EQ(w.PosX[i], before.PosX[i] + w.VelV[i] * dt);
      if (i >= 6) {
        const Real ay = AccelY(before, i, f);
        const Real az = AccelZ(before, i, f);
        EXPECT_EQ(w.VelU[i], before.VelU[i] + ay * dt);
        EXPECT_EQ(w.PosY[i], before.PosY[i] + w.VelU[i] * dt);
        EXPECT_EQ(w.VelW[i], before.VelW[i] + az * dt);
        EXPECT_EQ(w.PosZ[i], before.PosZ[i] + w.VelW[i] * dt);
      }
      EXPECT_EQ(w.FigX[i], w.PosX[i]);
      EXPECT_EQ(w.FigY[i], w.PosY[i]);
      EXPECT_EQ(w.FigZ[i], w.PosZ[i]);
      EXPECT_EQ(w.NewX[i], w.PosX[i]);
      EXPECT_EQ(w.NewY[i], w.PosY[i]);
      EXPECT_EQ(w.NewZ[i], w.PosZ[i]);
      EXPECT_EQ(w.NewV[i], w.VelV[i]);
      EXPECT_EQ(w.NewU[i], w.VelU[i]);
      EXPECT_EQ(w.NewW[i], w.VelW[i]);
    }
  }
}

TEST_P(Step, ZeroAccelerationMovesOnStraightLines) {
  // dt and velocities are powers of two, so every position is exact.
  const std::vector<Slot> set = {
      {3, 0, 0, 0, 2, 1, -1, 1, 1}, {7, 1, 1, 1, -0.5L, 0.25L, 4, 1, 1}, {30, 0, 2, -2, 0, 0, 0, 2, 3}};
  WorldState w = MakeWorld(set, 0.125L);
  for (int k = 1; k <= 16; ++k) {
    Run(w, Formula::Zero);
    for (const Slot& s : set) {
      SCOPED_TRACE(s.Slot);
      EXPECT_EQ(w.VelV[s.Slot], s.V);
      EXPECT_EQ(w.PosX[s.Slot], s.X + k * 0.125L * s.V);
      const bool yz = s.Slot >= 6;
      EXPECT_EQ(w.PosY[s.Slot], yz ? s.Y + k * 0.125L * s.U : s.Y);
      EXPECT_EQ(w.PosZ[s.Slot], yz ? s.Z + k * 0.125L * s.W : s.Z);
    }
  }
}

TEST_P(Step, ZeroTimeStepMovesNothing) {
  for (Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    const WorldState before = MakeWorld(MixedSet(), 0);
    WorldState w = before;
    Run(w, f);
    ExpectSameSimulation(w, before);
  }
}

// A slot edited and left with Cancel: current arrays changed, next-step
// arrays stale.
TEST_P(Step, StaleNextStepValuesAreAdvancedAndCopiedOver) {
  WorldState w = MakeWorld({{3, 0, 0, 0, 0, 0, 0, 1, 1}, {6, 1, 0, 0, 0, 0, 0, 1, 1}, {8, 0, 1, 0, 0, 0, 0, 2, 1}});
  w.PosX[6] = 2;    // was 1
  w.PosY[3] = 0.5;  // was 0; slot 3 never moves in y
  w.VelV[8] = 3;    // was 0
  const WorldState changed = w;
  Run(w, Formula::E);
  const Real dt = changed.TimeStep;
  // Accelerations come from the changed positions...
  const Real a6 = AccelX(changed, 6, Formula::E);
  const Real a8 = AccelX(changed, 8, Formula::E);
  EXPECT_EQ(w.VelV[3], AccelX(changed, 3, Formula::E) * dt);
  EXPECT_NE(AccelX(changed, 3, Formula::E), AccelX(MakeWorld({{3, 0, 0, 0, 0, 0, 0, 1, 1}, {6, 1, 0, 0, 0, 0, 0, 1, 1}, {8, 0, 1, 0, 0, 0, 0, 2, 1}}), 3, Formula::E));
  // ...the advance starts from the old next-step values, which replace the changed ones.
  EXPECT_EQ(w.VelV[6], a6 * dt);
  EXPECT_EQ(w.PosX[6], 1 + (a6 * dt) * dt);
  EXPECT_EQ(w.VelV[8], a8 * dt);
  EXPECT_EQ(w.PosX[8], 0 + (a8 * dt) * dt);
  // Slot 3 along y: neither advanced nor copied.
  EXPECT_EQ(w.PosY[3], 0.5);
  EXPECT_EQ(w.NewY[3], 0);
}

struct AnnCase {
  const char* what;
  std::vector<Slot> slots;
  Real distance;
  std::vector<int> gone;
};

Real AfterOne(Real v) { return nextafterl(v, 2 * v + 1); }

const AnnCase AnnCases[] = {
    {"3 and 8 close", {{3, 0, 0, 0, 0, 0, 0, 1, 2}, {8, 0.005L, -0.005L, 0.009L, 0, 0, 0, 1, 2}}, 0.01L, {3, 8}},
    {"3 and 5, same parity", {{3, 0, 0, 0, 0, 0, 0, 1, 2}, {5, 0.005L, 0, 0, 0, 0, 0, 1, 2}}, 0.01L, {}},
    {"1, 2, 4: 1 takes 2", {{1, 0, 0, 0, 0, 0, 0, 1, 2}, {2, 0.001L, 0, 0, 0, 0, 0, 1, 2}, {4, 0, 0.001L, 0, 0, 0, 0, 1, 2}}, 0.01L, {1, 2}},
    {"2, 3, 4, 5 pair off in turn", {{2, 0, 0, 0, 0, 0, 0, 1, 1}, {3, 0, 0, 0, 0, 0, 0, 1, 1}, {4, 0, 0, 0, 0, 0, 0, 1, 1}, {5, 0, 0, 0, 0, 0, 0, 1, 1}}, 0.5L, {2, 3, 4, 5}},
    {"difference equal to the distance", {{3, 0, 0, 0, 0, 0, 0, 1, 2}, {8, 0, 0, 0.25L, 0, 0, 0, 1, 2}}, 0.25L, {}},
    {"far on one axis only", {{3, 0, 0, 0, 0, 0, 0, 1, 2}, {8, 0, 0.02L, 0, 0, 0, 0, 1, 2}}, 0.01L, {}},
    {"distance 0", {{3, 0, 0, 0, 0, 0, 0, 1, 2}, {8, 0, 0, 0, 0, 0, 0, 1, 2}}, 0, {}},
    {"negative distance", {{3, 0, 0, 0, 0, 0, 0, 1, 2}, {8, 0, 0, 0, 0, 0, 0, 1, 2}}, -1, {}},
    {"A differs in the last bit", {{3, 0, 0, 0, 0, 0, 0, 1, 2}, {8, 0, 0, 0, 0, 0, 0, AfterOne(1), 2}}, 0.01L, {}},
    {"B differs in the last bit", {{3, 0, 0, 0, 0, 0, 0, 1, 2}, {8, 0, 0, 0, 0, 0, 0, 1, AfterOne(2)}}, 0.01L, {}},
};

TEST(TimeStep, Annihilation) {
  for (const AnnCase& c : AnnCases) {
    SCOPED_TRACE(c.what);
    WorldState w = MakeWorld(c.slots);
    w.AnnDistance = c.distance;
    const WorldState before = w;
    Annihilate(w);
    for (const Slot& s : c.slots) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), s.Slot) != c.gone.end();
      EXPECT_EQ(w.Present[s.Slot], gone ? 0 : 1) << "slot " << s.Slot;
    }
    // Nothing but the flags changes.
    w.Present = before.Present;
    ExpectSameSimulation(w, before);
  }
}

TEST_P(Step, AnnihilationAfterTheMoveOnlyWhenSwitchedOn) {
  // 3 and 8 are 0.02 apart along x and close in on each other at 1 per unit
  // of time: after one step of 0.01 they are closer than 0.01.
  const std::vector<Slot> pair = {{3, 0, 0, 0, 0.6L, 0, 0, 1, 2}, {8, 0.02L, 0, 0, -0.6L, 0, 0, 1, 2}};
  for (FlagByte on : {FlagByte{0}, FlagByte{1}}) {
    WorldState w = MakeWorld(pair);
    w.AnnOn = on;
    Run(w, Formula::Zero);
    EXPECT_EQ(w.Present[3], on ? 0 : 1);
    EXPECT_EQ(w.Present[8], on ? 0 : 1);
    EXPECT_LT(fabsl(w.PosX[3] - w.PosX[8]), 0.01L);
  }
}

struct StepErrorCase {
  const char* what;
  Formula formula;
  std::function<void(WorldState&)> spoil;
  const char* message;
};

// Slots 8 and 9 come after slots 1..6, so several slots have already been
// advanced when the error strikes.
const StepErrorCase StepErrorCases[] = {
    {"same place", Formula::E,
     [](WorldState& w) { w.PosX[9] = w.NewX[9] = w.PosX[8]; w.PosY[9] = w.NewY[9] = w.PosY[8]; w.PosZ[9] = w.NewZ[9] = w.PosZ[8]; },
     "Floating point division by zero"},
    {"same place, SP", Formula::SP,
     [](WorldState& w) { w.PosX[9] = w.NewX[9] = w.PosX[8]; w.PosY[9] = w.NewY[9] = w.PosY[8]; w.PosZ[9] = w.NewZ[9] = w.PosZ[8]; },
     "Floating point division by zero"},
    {"e^(-B/r) overflows", Formula::E, [](WorldState& w) { w.ParamB[9] = -40000; }, "Floating point overflow"},
    {"NaN position", Formula::SE, [](WorldState& w) { w.PosZ[9] = w.NewZ[9] = NAN; }, "Invalid floating point operation"},
    {"infinite velocity", Formula::Zero, [](WorldState& w) { w.VelU[9] = w.NewU[9] = HUGE_VALL; }, "Floating point overflow"},
    // inf * 0 is the failure here, not the infinity that came in.
    {"infinite velocity, time step 0", Formula::Zero,
     [](WorldState& w) { w.VelV[9] = w.NewV[9] = HUGE_VALL; w.TimeStep = 0; }, "Invalid floating point operation"},
    {"velocity overflows", Formula::Zero, [](WorldState& w) { w.VelW[9] = w.NewW[9] = LDBL_MAX; w.TimeStep = 2; }, "Floating point overflow"},
    // Slot 9's z fails after slots 6 and 8 took a z acceleration into NewW.
    {"velocity overflows after z accelerations", Formula::E,
     [](WorldState& w) { w.VelW[9] = w.NewW[9] = LDBL_MAX; w.TimeStep = 2; }, "Floating point overflow"},
    {"NaN time step", Formula::Zero, [](WorldState& w) { w.TimeStep = NAN; }, "Invalid floating point operation"},
};

TEST_P(Step, ArithmeticErrorAbandonsTheStep) {
  for (const StepErrorCase& c : StepErrorCases) {
    SCOPED_TRACE(c.what);
    std::vector<Slot> set = MixedSet();
    set.push_back({8, 0.25L, 0.5L, 2, 0.5L, 0.5L, 0.5L, 1, 1});
    set.push_back({10, -0.25L, 2, 0.5L, 0, 1, 0, 1, 1});
    set.push_back({9, 2, 2, 2, 0, 0, 0, 1, 1});
    WorldState w = MakeWorld(set);
    w.AnnOn = 1;
    c.spoil(w);
    const WorldState before = w;
    try {
      Run(w, c.formula);
      ADD_FAILURE() << "no error";
    } catch (const ArithmeticError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Current, next-step and drawing arrays as before: the next-step ones
    // were written by the abandoned step and set back.
    ExpectSameSimulation(w, before);
  }
}

TEST_P(Step, RunAfterAnErrorStartsClean) {
  std::vector<Slot> set = MixedSet();
  set.push_back({8, 0.25L, 0.5L, 2, 0, 0, 0, 1, 1});
  set.push_back({9, 0.25L, 0.5L, 2, 0, 0, 0, 1, 1});
  WorldState w = MakeWorld(set);
  EXPECT_THROW(Run(w, Formula::P), ArithmeticError);
  w.Present[9] = 0;
  WorldState fresh = MakeWorld(set);
  fresh.Present[9] = 0;
  Run(w, Formula::P);
  Run(fresh, Formula::P);
  ExpectSameSimulation(w, fresh);
}

std::uint64_t Fnv1a(std::uint64_t h, const RealBytesArray& bytes) {
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

std::uint64_t TrajectoryHash(const WorldState& w, std::uint64_t h) {
  for (int i = 1; i <= MaxPondons; ++i) {
    if (w.Present[i] == 0) continue;
    for (Real v : {w.PosX[i], w.PosY[i], w.PosZ[i], w.VelV[i], w.VelU[i], w.VelW[i]}) h = Fnv1a(h, RealToBytes(v));
  }
  return h;
}

// Pins today's bits against unintended change: 200 steps of a six-pondon
// world under each formula, hashed (FNV-1a over the 10-byte patterns of every
// position and velocity after every step). The values were taken from this
// evaluation once the golden pair terms agreed with their independent
// computation. The step the programs run must agree with the reference at
// every step.
TEST(TimeStep, PinnedTrajectories) {
  struct Case {
    Formula formula;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {Formula::E, 0xb9a45bd99ef93a84ull},
      {Formula::P, 0x34d9c4a17ae819a3ull},
      {Formula::SE, 0xbbc357c44ba133acull},
      {Formula::SP, 0xdc6a82eb47a63fc1ull},
      {Formula::Zero, 0x2cf44d2be79c7732ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormulaName(c.formula));
    WorldState w = MakeWorld(MixedSet(), 0.001L);
    WorldState reference = w;
    std::uint64_t h = 14695981039346656037ull;
    for (int k = 0; k < 200; ++k) {
      AdvanceStep(w, c.formula);
      AdvanceStepReference(reference, c.formula);
      h = TrajectoryHash(w, h);
    }
    ExpectSameSimulation(w, reference);
    EXPECT_EQ(h, c.hash) << std::hex << h;
  }
}

}  // namespace
}  // namespace corvanta
