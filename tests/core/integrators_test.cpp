// The integrators beside the program's own step: each on the same law, of the
// order it claims, time-reversible where it claims to be, the same bits on
// any thread count and after any change between steps, and with the step's
// rules (x only for slots 1 to 5, annihilation after a whole step, an
// arithmetic error leaving the world as before the step).

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/accelerations.h"
#include "core/double_path/double_law.h"
#include "core/errors.h"
#include "core/integrators/dormand_prince_853.h"
#include "core/integrators/integrator.h"
#include "core/integrators/stepper.h"
#include "core/run_quantities.h"
#include "core/run_step.h"
#include "core/step_threads.h"
#include "core/time_step.h"
#include "support/same_bits.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

using test::TestPondon;

constexpr int S = FirstSlotWithYZ;

// Two equal pondons 2.2 apart moving sideways: under P they swing between
// 2.2 and 3.7 apart about once every 18 time units while the pair turns.
WorldState BoundPair(Real dt = 0.01L) {
  return test::MakeWorld({{S, -1.1L, 0, 0, 0, 0, -0.1L, 1, 1}, {S + 1, 1.1L, 0, 0, 0, 0, 0.1L, 1, 1}}, dt);
}

// A crowd off every axis, slots 1 to 5 among them, unequal parameters.
WorldState Crowd(int live = 24) {
  std::vector<TestPondon> p;
  for (int k = 0; k < live; ++k) {
    const Real s = k + 1;
    p.push_back({k + 1, 1.7L * sinl(s * 1.3L), 1.1L * cosl(s * 0.7L), 0.9L * sinl(s * 2.1L), 0.05L * cosl(s),
                 -0.03L * sinl(s * 1.9L), 0.02L * cosl(s * 3.1L), 1 + 0.01L * (k % 3), 0.5L + 0.02L * (k % 2)});
  }
  return test::MakeWorld(p, 0.001L);
}

// Steps until t reaches T (the last step of `adaptive` ends on T).
void RunUntil(WorldState& w, Formula f, Stepper& s, Real T) {
  while (w.SimulatedTime < T) CountStep(w, s.Step(w, f, nullptr, {}, T - w.SimulatedTime));
}

Real LargestPositionGap(const WorldState& a, const WorldState& b) {
  Real gap = 0;
  for (int i = 1; i <= MaxPondons; ++i) {
    if (a.Present[i] == 0) continue;
    gap = fmaxl(gap, fmaxl(fabsl(a.PosX[i] - b.PosX[i]), fmaxl(fabsl(a.PosY[i] - b.PosY[i]), fabsl(a.PosZ[i] - b.PosZ[i]))));
  }
  return gap;
}

Real LargestPosition(const WorldState& a) {
  Real most = 0;
  for (int i = 1; i <= MaxPondons; ++i)
    if (a.Present[i] != 0) most = fmaxl(most, fmaxl(fabsl(a.PosX[i]), fmaxl(fabsl(a.PosY[i]), fabsl(a.PosZ[i]))));
  return most;
}

TEST(IntegratorNames, AreTakenInAnyCaseAndAnUnknownOneIsNamedBack) {
  for (const Integrator k : AllIntegrators) {
    std::string upper = IntegratorName(k);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(IntegratorFromName(upper), k);
    EXPECT_EQ(IntegratorFromName(IntegratorName(k)), k);
  }
  EXPECT_FALSE(IntegratorFromName("leapfrog "));
  EXPECT_FALSE(IntegratorFromName(""));
  try {
    IntegratorOrThrow(std::string("rk4\0x", 5));
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "integrator 'rk4\\x00x': expected one of euler, leapfrog, yoshida4, adaptive");
  }
}

// The accelerations every integrator asks for are the law's, bit for bit,
// under every formula, on one thread and on several.
TEST(Accelerations, AreTheStraightforwardLawsBitForBit) {
  StepThreads threads(4, false);
  threads.UseThreads(4);
  const WorldState w = Crowd(40);
  SlotArray<Real> x = w.PosX, y = w.PosY, z = w.PosZ;
  for (int i = 1; i <= MaxPondons; ++i) x[i] = x[i] + 0.125L, z[i] = z[i] * 0.75L;  // not the world's own
  for (const Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    Accelerations reference{}, one{}, four{};
    AccelerationsReference(w, {x, y, z}, f, reference);
    ComputeAccelerations(w, {x, y, z}, f, nullptr, one);
    ComputeAccelerations(w, {x, y, z}, f, &threads, four);
    for (int i = 1; i <= MaxPondons; ++i) {
      EXPECT_TRUE(test::SameBits(one.X[i], reference.X[i]) && test::SameBits(one.Y[i], reference.Y[i]) &&
                  test::SameBits(one.Z[i], reference.Z[i]))
          << "slot " << i;
      EXPECT_TRUE(test::SameBits(four.X[i], one.X[i]) && test::SameBits(four.Y[i], one.Y[i]) &&
                  test::SameBits(four.Z[i], one.Z[i]))
          << "slot " << i;
      if (!MovesAlongYZ(i)) {
        EXPECT_TRUE(one.Y[i] == 0 && one.Z[i] == 0) << "slot " << i;
      }
    }
  }
}

// The tableau as transcribed: each stage's weights add up to its time, the
// eighth-order weights meet the quadrature conditions of order 8, and the
// two error estimates vanish on a constant rate (their weights add up to 0).
TEST(DormandPrince853, TableauIsConsistent) {
  using namespace dop853;
  for (int i = 1; i < Stages; ++i) {
    Real row = 0;
    for (int j = 0; j < i; ++j) row += A[i][j];
    EXPECT_NEAR(static_cast<double>(row - C[i]), 0, 1e-17) << "stage " << i;
  }
  for (int k = 0; k < 8; ++k) {
    Real sum = 0;  // Σ B_j C_j^k = 1/(k + 1)
    for (int j = 0; j < Stages; ++j) sum += B[j] * powl(C[j], k);
    EXPECT_NEAR(static_cast<double>(sum - 1.0L / (k + 1)), 0, 1e-17) << "C^" << k;
  }
  Real e5 = 0, b = 0;
  for (int j = 0; j < Stages; ++j) e5 += E5[j], b += B[j];
  EXPECT_NEAR(static_cast<double>(e5), 0, 1e-18);
  EXPECT_NEAR(static_cast<double>(b - (BHH0 + BHH8 + BHH11)), 0, 1e-18);
}

TEST(Integrators, EulerIsTheProgramsOwnStepBitForBit) {
  StepThreads threads(4, false);
  for (const Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    WorldState a = Crowd(), b = Crowd();
    a.NewV[3] = a.NewV[3] + 0.5L;  // the editor's Cancel: euler starts from the next-step arrays
    b.NewV[3] = a.NewV[3];
    Stepper s(Integrator::Euler);
    for (int k = 0; k < 20; ++k) {
      EXPECT_TRUE(test::SameBits(s.Step(a, f, k % 2 == 0 ? &threads : nullptr), a.TimeStep));
      AdvanceStep(b, f);
    }
    EXPECT_EQ("", test::FirstDifference(a, b));
  }
}

// The error of the position after one swing of the bound pair against a
// reference run of adaptive at 1e-16, at dt, dt/2 and dt/4: each halving of
// dt divides it by 2^order.
TEST(Integrators, HaveTheOrderTheyClaim) {
  const Real T = 18;
  WorldState reference = BoundPair(0.01L);
  Stepper exact(Integrator::Adaptive, 1e-16L);
  RunUntil(reference, Formula::P, exact, T);
  ASSERT_TRUE(test::SameBits(reference.SimulatedTime, T));
  struct Case {
    Integrator Kind;
    double Order;
  };
  for (const Case c : {Case{Integrator::Euler, 1}, Case{Integrator::Leapfrog, 2}, Case{Integrator::Yoshida4, 4}}) {
    SCOPED_TRACE(IntegratorName(c.Kind));
    Real error[3];
    for (int h = 0; h < 3; ++h) {
      const Real dt = 0.01L / (1 << h);
      WorldState w = BoundPair(dt);
      Stepper s(c.Kind);
      for (int k = 0; k < 1800 << h; ++k) s.Step(w, Formula::P, nullptr);
      error[h] = LargestPositionGap(w, reference);
    }
    for (int h = 0; h < 2; ++h) {
      const double order = std::log2(static_cast<double>(error[h] / error[h + 1]));
      EXPECT_NEAR(order, c.Order, 0.3) << "from dt/" << (1 << h) << ": errors " << static_cast<double>(error[h])
                                       << ", " << static_cast<double>(error[h + 1]);
    }
  }
}

// Forward, the velocities reversed, and as many steps again: leapfrog comes
// back to the start to the rounding; euler's first-order drift does not.
TEST(Integrators, LeapfrogRetracesItsStepsWhereEulerDoesNot) {
  struct Case {
    Integrator Kind;
    bool Returns;
  };
  for (const Case c : {Case{Integrator::Leapfrog, true}, Case{Integrator::Yoshida4, true}, Case{Integrator::Euler, false}}) {
    SCOPED_TRACE(IntegratorName(c.Kind));
    const WorldState start = BoundPair();
    WorldState w = start;
    Stepper s(c.Kind);
    for (int k = 0; k < 1000; ++k) s.Step(w, Formula::P, nullptr);
    ReverseVelocities(w);
    for (int k = 0; k < 1000; ++k) s.Step(w, Formula::P, nullptr);
    const Real gap = LargestPositionGap(w, start) / LargestPosition(start);
    if (c.Returns)
      EXPECT_LT(gap, 1e-15L) << static_cast<double>(gap);
    else
      EXPECT_GT(gap, 1e-6L) << static_cast<double>(gap);
  }
}

// adaptive keeps the bound pair's energy to its tolerance over ten swings,
// and takes fewer steps for a looser one.
TEST(Integrators, AdaptiveKeepsTheEnergyToItsTolerance) {
  const Real period = 18;
  std::vector<long> steps;
  for (const Real tol : {1e-15L, 1e-12L}) {
    SCOPED_TRACE(static_cast<double>(tol));
    WorldState w = BoundPair(period / 20);
    const Real e0 = RunEnergy(w, Formula::P);
    Stepper s(Integrator::Adaptive, tol);
    RunUntil(w, Formula::P, s, 10 * period);
    const Real drift = fabsl(RunEnergy(w, Formula::P) - e0) / fabsl(e0);
    EXPECT_LT(drift, 100 * tol) << static_cast<double>(drift);
    EXPECT_TRUE(test::SameBits(w.SimulatedTime, 10 * period));
    steps.push_back(w.StepCount);
  }
  EXPECT_GT(steps[0], steps[1]);
}

// What an integrator keeps from one step to the next gives the bits of
// computing afresh, and goes whenever the world, the formula or dt changes.
TEST(Integrators, WhatIsKeptBetweenStepsChangesNoBit) {
  for (const Integrator k : {Integrator::Leapfrog, Integrator::Yoshida4, Integrator::Adaptive}) {
    SCOPED_TRACE(IntegratorName(k));
    WorldState kept = Crowd(12), fresh = Crowd(12);
    Stepper s(k);
    for (int n = 0; n < 12; ++n) {
      // Changes between steps, as the window allows them during a run.
      if (n == 4) kept.VelU[8] = fresh.VelU[8] = 0.25L;
      if (n == 6) kept.TimeStep = fresh.TimeStep = 0.0005L;
      const Formula f = n < 8 ? Formula::E : Formula::SP;
      if (k == Integrator::Adaptive) {
        // afresh: a new stepper, told the size the kept one tries next
        Stepper once(k);
        const Real size = s.NextStepSize(kept, f);
        s.Step(kept, f, nullptr);
        const Real dt = fresh.TimeStep;
        fresh.TimeStep = size;
        once.Step(fresh, f, nullptr);
        fresh.TimeStep = dt;
      } else {
        s.Step(kept, f, nullptr);
        Stepper(k).Step(fresh, f, nullptr);
      }
      ASSERT_EQ(test::FirstDifference(kept, fresh), "") << "step " << n;
    }
  }
}

TEST(Integrators, GiveTheSameBitsOnAnyThreadCount) {
  for (const Integrator k : AllIntegrators) {
    for (const Formula f : AllFormulas) {
      SCOPED_TRACE(std::string(IntegratorName(k)) + " " + FormulaName(f));
      WorldState one = Crowd(40), eight = Crowd(40);
      StepThreads threads(8, false);
      threads.UseThreads(8);
      Stepper a(k), b(k);
      for (int n = 0; n < 5; ++n) {
        a.Step(one, f, nullptr);
        b.Step(eight, f, &threads);
      }
      EXPECT_EQ("", test::FirstDifference(one, eight));
    }
  }
}

// Slots 1 to 5 move along x only, under every integrator and formula, and
// zero acceleration moves every pondon in a straight line.
TEST(Integrators, MoveSlotsOneToFiveAlongXOnly) {
  for (const Integrator k : AllIntegrators) {
    for (const Formula f : AllFormulas) {
      SCOPED_TRACE(std::string(IntegratorName(k)) + " " + FormulaName(f));
      const WorldState start = Crowd(12);
      WorldState w = start;
      Stepper s(k);
      Real t = 0;
      for (int n = 0; n < 5; ++n) t += s.Step(w, f, nullptr);
      for (int i = 1; i < FirstSlotWithYZ; ++i) {
        EXPECT_TRUE(test::SameBits(w.PosY[i], start.PosY[i]) && test::SameBits(w.PosZ[i], start.PosZ[i]) &&
                    test::SameBits(w.VelU[i], start.VelU[i]) && test::SameBits(w.VelW[i], start.VelW[i]))
            << "slot " << i;
        EXPECT_FALSE(test::SameBits(w.PosX[i], start.PosX[i])) << "slot " << i;
      }
      for (int i = 1; i <= 12 && f == Formula::Zero; ++i) {
        EXPECT_NEAR(static_cast<double>(w.PosX[i]), static_cast<double>(start.PosX[i] + start.VelV[i] * t), 1e-15);
        EXPECT_TRUE(test::SameBits(w.VelV[i], start.VelV[i]));
      }
      for (int i = 1; i <= MaxPondons; ++i)
        EXPECT_TRUE(test::SameBits(w.NewX[i], w.PosX[i]) && test::SameBits(w.FigZ[i], w.PosZ[i]) &&
                    test::SameBits(w.NewW[i], w.VelW[i]))
            << "slot " << i;
    }
  }
}

// An arithmetic error midway (two pondons put on one spot between steps)
// leaves the world as it was before the step, with the law's message;
// annihilation comes after the whole step, as under euler.
TEST(Integrators, KeepTheStepsRulesForErrorsAndAnnihilation) {
  for (const Integrator k : AllIntegrators) {
    SCOPED_TRACE(IntegratorName(k));
    WorldState w = Crowd(12);
    Stepper s(k);
    for (int n = 0; n < 3; ++n) s.Step(w, Formula::E, nullptr);
    w.PosX[8] = w.PosX[7], w.PosY[8] = w.PosY[7], w.PosZ[8] = w.PosZ[7];
    SyncSlotCopies(w, 8);
    const WorldState before = w;
    try {
      s.Step(w, Formula::E, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const ArithmeticError& e) {
      EXPECT_EQ(e.Text(), "Floating point division by zero (pondons 7 and 8)");
    }
    EXPECT_EQ("", test::FirstDifference(w, before));

    // Odd and even with equal parameters: gone once a whole step ends close.
    WorldState pair = test::MakeWorld({{S, -0.02L, 0, 0, 0.01L, 0, 0}, {S + 1, 0.02L, 0, 0, -0.01L, 0, 0}}, 0.5L, 0.05L);
    pair.AnnOn = 1;
    Stepper t(k);
    t.Step(pair, Formula::Zero, nullptr, {}, 0.5L);
    EXPECT_EQ(pair.Present[S] + pair.Present[S + 1], 0);
  }
}

// In double every integrator follows its 80-bit run to far below its own
// error (the bound pair and the SE pair over 1000 steps), keeps the step's
// rules, and what it keeps between steps changes no bit there either.
TEST(IntegratorsInDouble, FollowThe80BitRunAndKeepTheStepsRules) {
  if (!MachineHasDoubleTarget()) GTEST_SKIP() << "no " << DoubleTargetName() << " here";
  struct World {
    const char* Name;
    WorldState W;
    Formula F;
  };
  const World worlds[] = {
      {"bound-pair", BoundPair(), Formula::P},
      {"se-pair", test::MakeWorld({{S, -0.8L, 0, 0, 0, 0, 0, 1, 1}, {S + 1, 0.8L, 0, 0, 0, 0, 0, 1, 1}}, 0.01L),
       Formula::SE},
  };
  for (const World& world : worlds) {
    for (const Integrator k : AllIntegrators) {
      SCOPED_TRACE(std::string(world.Name) + " " + IntegratorName(k));
      WorldState extended = world.W, inDouble = world.W, fresh = world.W;
      Stepper e(k, 1e-12L), d(k, 1e-12L, StepPrecision::Double);
      for (int n = 0; n < 1000; ++n) {
        e.Step(extended, world.F, nullptr);
        d.Step(inDouble, world.F, nullptr);
      }
      const Real gap = LargestPositionGap(extended, inDouble) / LargestPosition(extended);
      EXPECT_LT(gap, 1e-12L) << static_cast<double>(gap);
      EXPECT_GT(gap, 0) << "the same bits as 80 bits: not a double run";
      if (k == Integrator::Adaptive) continue;  // afresh it would start again at dt
      for (int n = 0; n < 1000; ++n) Stepper(k, 1e-12L, StepPrecision::Double).Step(fresh, world.F, nullptr);
      EXPECT_EQ("", test::FirstDifference(fresh, inDouble));
    }
  }
  // Two pondons put on one spot: the law's error, the world as before.
  for (const Integrator k : AllIntegrators) {
    SCOPED_TRACE(IntegratorName(k));
    WorldState w = Crowd(12);
    Stepper s(k, 1e-12L, StepPrecision::Double);
    s.Step(w, Formula::E, nullptr);
    w.PosX[8] = w.PosX[7], w.PosY[8] = w.PosY[7], w.PosZ[8] = w.PosZ[7];
    SyncSlotCopies(w, 8);
    const WorldState before = w;
    EXPECT_THROW(s.Step(w, Formula::E, nullptr), ArithmeticError);
    EXPECT_EQ("", test::FirstDifference(w, before));
  }
}

}  // namespace
}  // namespace corvanta
