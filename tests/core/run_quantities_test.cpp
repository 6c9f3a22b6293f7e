// The run's quantities against a computation of their own (plain loops in
// double over the same worlds), and the energy's meaning: in a world where
// every pair's forces are equal and opposite its drift falls as dt falls.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/arithmetic_check.h"
#include "core/integrators/stepper.h"
#include "core/run_quantities.h"
#include "core/time_step.h"
#include "core/interaction.h"
#include "core/live_pondons.h"
#include "core/step_threads.h"
#include "core/worker_pool.h"
#include "support/same_bits.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

struct Plain {
  double Spread, Squares, Px, Py, Pz, P, L, Smallest, Energy;
};

// The same quantities the long way: vectors of doubles, std::pow.
Plain PlainQuantities(const std::vector<test::TestPondon>& ps, Formula f) {
  Plain q{};
  const double n = static_cast<double>(ps.size());
  double c[3] = {0, 0, 0}, l[3] = {0, 0, 0};
  for (const auto& p : ps) {
    const double r[3] = {double(p.X), double(p.Y), double(p.Z)}, v[3] = {double(p.V), double(p.U), double(p.W)};
    for (int k = 0; k < 3; ++k) c[k] += r[k] / n;
    q.Squares += v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    q.Px += v[0];
    q.Py += v[1];
    q.Pz += v[2];
    l[0] += r[1] * v[2] - r[2] * v[1];
    l[1] += r[2] * v[0] - r[0] * v[2];
    l[2] += r[0] * v[1] - r[1] * v[0];
  }
  q.P = std::hypot(q.Px, q.Py, q.Pz);
  q.L = std::hypot(l[0], l[1], l[2]);
  double spread = 0, potential = 0;
  q.Smallest = ps.size() > 1 ? INFINITY : 0;
  for (const auto& a : ps) {
    spread += std::pow(double(a.X) - c[0], 2) + std::pow(double(a.Y) - c[1], 2) + std::pow(double(a.Z) - c[2], 2);
    for (const auto& b : ps) {
      if (&a == &b) continue;
      const double r = std::hypot(double(a.X - b.X), double(a.Y - b.Y), double(a.Z - b.Z));
      q.Smallest = std::min(q.Smallest, r);
      // The editor's potentials with the puller's A and B.
      const double ve = double(b.A) * (1 - std::exp(-double(b.B) / r));
      const double vp = double(b.A) * (1 - std::pow(r, double(b.B) / r));
      potential += f == Formula::E ? -ve : vp;
    }
  }
  q.Spread = ps.empty() ? 0 : std::sqrt(spread / n);
  q.Energy = HasEnergy(f) ? q.Squares / 2 + potential / 2 : NAN;
  return q;
}

void ExpectClose(double expected, Real actual, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what;
    return;
  }
  EXPECT_NEAR(double(actual), expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(MeasureRun, EveryQuantityAgreesWithAPlainComputation) {
  struct Case {
    const char* Name;
    std::vector<test::TestPondon> Pondons;
    Formula Law;
  };
  const std::vector<Case> cases = {
      {"triangle and far one, E",
       {{2, 0, 0, 0, 1, 2, 2, 1, 0.5L}, {9, 3, 0, 0, 0, 0, 0, 2, 1}, {20, 0, 4, 0, 0, -3, 4}, {33, 1, 1e3L, 0, 0.25L}},
       Formula::E},
      {"spinning pair, P", {{7, 1, 0, 0, 0, 1, 0, 1.5L, 0.7L}, {8, -1, 0, 0.5L, 0, -1, 0.25L, 0.8L, 1.2L}}, Formula::P},
      {"three in a line, SE (no energy)", {{6, 0, 0, 0, 1}, {7, 2, 0, 0, 0, 1}, {12, 5, 0, 0, 0, 0, 1}}, Formula::SE},
      {"one alone, Zero", {{5, 1, 2, 3, 0.5L}}, Formula::Zero},
      // Every product of r × v non-zero, so each of its terms counts.
      {"two off every axis, E",
       {{20, 1, 2, 3, 0.5L, -0.25L, 0.75L}, {21, -2, 1, 0.5L, 0.3L, 0.6L, -0.9L}}, Formula::E},
      {"none, E", {}, Formula::E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunQuantities q = MeasureRun(test::MakeWorld(c.Pondons), c.Law);
    const Plain p = PlainQuantities(c.Pondons, c.Law);
    ExpectClose(p.Spread, q.Spread, "spread");
    ExpectClose(p.Squares, q.VelocitySquares, "sum of v²");
    ExpectClose(p.Px, q.MomentumX, "momentum x");
    ExpectClose(p.Py, q.MomentumY, "momentum y");
    ExpectClose(p.Pz, q.MomentumZ, "momentum z");
    ExpectClose(p.P, q.Momentum, "|momentum|");
    ExpectClose(p.L, q.AngularMomentum, "|angular momentum|");
    ExpectClose(p.Smallest, q.SmallestDistance, "smallest distance");
    ExpectClose(p.Energy, q.Energy, "energy");
  }
}

TEST(MeasureRun, LeavesNoFlagForTheStepToSee) {
  ClearArithmeticFlags();
  const RunQuantities q = MeasureRun(test::MakeWorld({{6, 1e4000L, 0, 0, 1e4000L}, {7, -1e4000L, 0, 0}}), Formula::E);
  EXPECT_EQ(std::fetestexcept(CountedFlags), 0);
  EXPECT_FALSE(std::isfinite(q.VelocitySquares));
}

// The energy as its definition reads, in 80 bits: every ordered pair (i, j)
// adds the potential of j's pull on i, each pair worked out alone.
Real EnergyPairByPair(const WorldState& w, Formula f) {
  Real kinetic = 0, pairs = 0;
  for (const int i : LivePondons(w)) {
    kinetic += w.VelV[i] * w.VelV[i] + w.VelU[i] * w.VelU[i] + w.VelW[i] * w.VelW[i];
    for (const int j : LivePondons(w)) {
      if (j == i) continue;
      const Real dx = w.PosX[i] - w.PosX[j], dy = w.PosY[i] - w.PosY[j], dz = w.PosZ[i] - w.PosZ[j];
      const Real r = std::sqrt(dx * dx + dy * dy + dz * dz);
      const Real a = w.ParamA[j], b = w.ParamB[j];
      pairs += f == Formula::E ? a * (1 - std::exp(-b / r)) : a * (1 - Power(r, b / r));
    }
  }
  return kinetic / 2 + (f == Formula::E ? -1 : 1) * pairs / 2;
}

// Worlds whose pairs share their factors in every way: all B the same bits,
// all different, some the same; +0 and -0 (equal, not the same bits); dead
// slots between live ones; two pondons in one place; one and none live.
std::vector<std::pair<const char*, WorldState>> EnergyWorlds() {
  std::vector<std::pair<const char*, WorldState>> worlds;
  std::vector<test::TestPondon> same, different, mixed;
  for (int k = 0; k < 12; ++k) {
    const Real x = 0.37L * k - 1.1L, y = 1.0L / (k + 3), z = 0.21L * (k % 5) - 0.3L;
    const int slot = 6 + 3 * k;  // two dead slots after each
    same.push_back({slot, x, y, z, 0.1L * k, -0.05L, 0.02L * k, 0.5L + 0.1L * k, 1.3L});
    different.push_back({slot, x, y, z, 0.1L * k, 0, 0, 0.9L, 0.6L + 0.17L * k});
    mixed.push_back({slot, x, y, z, 0, 0.1L, 0, 1.0L / (k + 1), k % 3 == 0 ? 0.8L : 0.8L + 1e-18L * k});
  }
  worlds.emplace_back("all B the same", test::MakeWorld(same));
  worlds.emplace_back("all B different", test::MakeWorld(different));
  worlds.emplace_back("some B the same", test::MakeWorld(mixed));
  worlds.emplace_back("B of +0 and -0",
                      test::MakeWorld({{6, 0, 0, 0, 0, 0, 0, 1, 0.0L}, {7, 1, 0.5L, 0, 0, 0, 0, 2, -0.0L},
                                       {8, -0.4L, 0.2L, 0.9L, 0, 0, 0, 3, 0.0L}}));
  worlds.emplace_back("two in one place",
                      test::MakeWorld({{6, 0.5L, 0.5L, 0.5L, 0, 0, 0, 1, 1}, {7, 0.5L, 0.5L, 0.5L, 0, 0, 0, 1, 2},
                                       {9, -0.5L, 0.25L, 0, 0, 0, 0, 1, 1}}));
  worlds.emplace_back("one live", test::MakeWorld({{6, 0.5L, 0.5L, 0.5L, 0.3L, 0, 0, 1, 1}}));
  worlds.emplace_back("none live", test::MakeWorld({}));
  return worlds;
}

TEST(RunEnergy, HasTheBitsOfEveryOrderedPairWorkedOutAlone) {
  for (const auto& [what, w] : EnergyWorlds()) {
    for (Formula f : {Formula::E, Formula::P}) {
      SCOPED_TRACE(std::string(what) + (f == Formula::E ? ", E" : ", P"));
      std::feclearexcept(FE_ALL_EXCEPT);
      const Real want = EnergyPairByPair(w, f);
      std::feclearexcept(FE_ALL_EXCEPT);
      const Real got = RunEnergy(w, f);
      EXPECT_TRUE(test::SameBits(got, want)) << static_cast<double>(got) << " against " << static_cast<double>(want);
      EXPECT_EQ(std::fetestexcept(CountedFlags), 0);  // a pair in one place divides by zero, unseen
    }
  }
}

// Worlds of 48 and 47 live pondons, all B the same, all different, some
// the same: the sizes at which the energy is worth spreading over threads.
std::vector<std::pair<std::string, WorldState>> CrowdedWorlds() {
  std::vector<std::pair<std::string, WorldState>> worlds;
  for (const int live : {48, 47}) {
    std::vector<test::TestPondon> same, different, mixed;
    for (int k = 0; k < live; ++k) {
      const Real x = 0.31L * (k % 7) - 1.1L, y = 0.23L * (k % 11) - 1.2L, z = 0.19L * (k % 5) - 0.4L + k / 97.0L;
      const int slot = MaxPondons - k;  // from the last slot down: the 47 leave slot 1 dead
      same.push_back({slot, x, y, z, 0.01L * k, -0.05L, 0.02L, 0.7L, 1.1L});
      different.push_back({slot, x, y, z, 0, 0.01L * k, 0, 0.5L - 0.01L * k, 0.05L + 0.029L * k});
      mixed.push_back({slot, x, y, z, 0, 0, 0.03L, 1.0L / (k + 2), k % 4 == 1 ? 0.8L : 0.3L + 0.013L * k});
    }
    const std::string n = std::to_string(live) + " live, ";
    worlds.emplace_back(n + "all B the same", test::MakeWorld(same));
    worlds.emplace_back(n + "all B different", test::MakeWorld(different));
    worlds.emplace_back(n + "some B the same", test::MakeWorld(mixed));
  }
  for (auto& [what, w] : EnergyWorlds()) worlds.emplace_back(what, w);
  return worlds;
}

// On a pool, whatever its threads, the energy has the bits of one thread;
// a step between two measurements (the pool's next job) changes nothing of
// that, and no counted flag is left on the caller.
TEST(RunEnergy, OnAnyNumberOfThreadsHasTheBitsOfOne) {
  const auto worlds = CrowdedWorlds();
  for (const int threads : {1, 2, 3, 4, 8}) {
    StepThreads stepping(threads, false);
    WorkerPool& pool = stepping.Pool();
    for (std::size_t k = 0; k < worlds.size(); ++k) {
      const auto& [what, w] = worlds[k];
      for (Formula f : {Formula::E, Formula::P}) {
        SCOPED_TRACE(what + (f == Formula::E ? ", E, " : ", P, ") + std::to_string(threads) + " threads");
        const Real one = RunEnergy(w, f);
        EXPECT_TRUE(test::SameBits(one, EnergyPairByPair(w, f)));
        ClearArithmeticFlags();
        const Real pooled = RunEnergy(w, f, pool, threads);
        EXPECT_EQ(std::fetestexcept(CountedFlags), 0);
        EXPECT_TRUE(test::SameBits(pooled, one)) << static_cast<double>(pooled) << " against " << static_cast<double>(one);
        if (k >= 6) continue;  // the crowded worlds: a step of the pool in between
        WorldState next = w;
        AdvanceStep(next, f, stepping);
        EXPECT_TRUE(test::SameBits(RunEnergy(next, f, pool, threads), RunEnergy(next, f)));
      }
    }
  }
  // Under SE, SP and zero acceleration there is none, on a pool as on one thread.
  WorkerPool pool(4);
  for (Formula f : {Formula::SE, Formula::SP, Formula::Zero})
    EXPECT_TRUE(std::isnan(RunEnergy(CrowdedWorlds()[0].second, f, pool, 4)));
}

// The largest |E(t) - E(0)| over a run of simulated time 2 at step dt.
Real EnergyDrift(Formula f, Real dt) {
  // Slots from 6 on (slots 1 to 5 move along x only, which is no free
  // motion), every pondon with the same A and B.
  WorldState w = test::MakeWorld({{6, 0, 0, 0, 0.1L, 0, 0, 1, 1},
                                  {7, 1.2L, 0.1L, 0, 0, 0.3L, 0, 1, 1},
                                  {8, 0.3L, 1.1L, 0.4L, 0, 0, -0.2L, 1, 1},
                                  {9, -0.8L, 0.5L, -0.6L, 0.2L, 0, 0, 1, 1}},
                                 dt);
  const Real start = RunEnergy(w, f);
  Real drift = 0;
  const int steps = static_cast<int>(std::lround(static_cast<double>(2 / dt)));
  for (int k = 0; k < steps; ++k) {
    AdvanceStep(w, f);
    drift = std::max(drift, std::fabs(RunEnergy(w, f) - start));
  }
  return drift;
}

TEST(RunEnergy, DriftFallsAsTheTimeStepFallsUnderEAndP) {
  for (Formula f : {Formula::E, Formula::P}) {
    SCOPED_TRACE(FormulaName(f));
    const Real coarse = EnergyDrift(f, 0.01L), fine = EnergyDrift(f, 0.005L), finer = EnergyDrift(f, 0.0025L);
    // Semi-implicit Euler: the drift about halves with dt.
    EXPECT_LT(fine, 0.7L * coarse);
    EXPECT_LT(finer, 0.7L * fine);
    EXPECT_GT(coarse, 0);
    EXPECT_LT(coarse, 0.05L);
  }
}

// What ConservedBy says a world keeps is what a run of it keeps: where it
// says kept, yoshida4's small steps hold the quantity to the rounding; where
// it says not, the law itself moves it far more.
TEST(ConservedBy, SaysWhatARunOfTheWorldKeeps) {
  struct Case {
    const char* Name;
    std::vector<test::TestPondon> Pondons;
    bool Energy, Momentum;
  };
  const Case cases[] = {
      {"equal A and B, slots 6 and up",
       {{6, 0, 0, 0, 0, 0.3L, 0.1L}, {9, 2.2L, 0, 0.4L, 0, -0.3L, 0}, {14, 1, 1.9L, -0.5L, 0.2L, 0, 0}},
       true, true},
      {"unequal B", {{6, 0, 0, 0, 0, 0.3L, 0.1L, 1, 1}, {9, 2.2L, 0, 0.4L, 0, -0.3L, 0, 1, 1.6L}}, false, false},
      {"unequal A", {{6, 0, 0, 0, 0, 0.3L, 0.1L, 1, 1}, {9, 2.2L, 0, 0.4L, 0, -0.3L, 0, 2, 1}}, false, false},
      {"a live slot 3", {{3, 0, 0, 0, 0.2L}, {9, 2.2L, 0.5L, 0.4L, 0, -0.3L, 0}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const WorldState start = test::MakeWorld(c.Pondons, 0.01L);
    const Conservation said = ConservedBy(start);
    EXPECT_EQ(said.Energy, c.Energy);
    EXPECT_EQ(said.Momentum, c.Momentum);
    WorldState w = start;
    Stepper s(Integrator::Yoshida4);
    for (int k = 0; k < 300; ++k) s.Step(w, Formula::P, nullptr);
    RunQuantities q0 = MeasureRun(start, Formula::P), q = MeasureRun(w, Formula::P);
    MeasureDrift(q0, q);
    if (c.Energy)
      EXPECT_LT(q.EnergyError, 1e-9L) << static_cast<double>(q.EnergyError);
    else
      EXPECT_GT(q.EnergyError, 1e-5L) << static_cast<double>(q.EnergyError);
    if (c.Momentum) {
      EXPECT_LT(q.MomentumChange, 1e-15L) << static_cast<double>(q.MomentumChange);
      EXPECT_LT(q.AngularMomentumChange, 1e-14L) << static_cast<double>(q.AngularMomentumChange);
    } else {
      EXPECT_GT(q.MomentumChange, 1e-5L) << static_cast<double>(q.MomentumChange);
    }
  }
  EXPECT_TRUE(ConservedBy(WorldState{}).Momentum);  // nothing live: nothing to lose
}

// The drift against the start: the change of each vector as a length, and
// the energy's relative to |E0| (none where E0 is 0 or an energy is NaN).
TEST(MeasureDrift, MeasuresEachChangeFromTheStart) {
  RunQuantities start, now;
  start.MomentumX = 1;
  start.MomentumY = 0.5L;
  now.MomentumX = 1.75L;
  now.MomentumY = -0.5L;  // (0.75, -1, 0): 1.25
  start.AngularMomentumZ = 2;
  now.AngularMomentumY = 0.5L;  // (0, 0.5, -2)
  start.Energy = -4;
  now.Energy = -3;
  MeasureDrift(start, now);
  EXPECT_EQ(now.MomentumChange, 1.25L);
  EXPECT_EQ(now.AngularMomentumChange, std::sqrt(4.25L));
  EXPECT_EQ(now.EnergyError, 0.25L);
  start.Energy = 0;
  MeasureDrift(start, now);
  EXPECT_TRUE(std::isnan(now.EnergyError));
  start.Energy = 1;
  now.Energy = NAN;
  MeasureDrift(start, now);
  EXPECT_TRUE(std::isnan(now.EnergyError));
}

}  // namespace
}  // namespace corvanta
