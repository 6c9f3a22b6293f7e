// Steps per second with 48 live pondons, for each formula: the fast step, the
// straightforward step, and the transcendental calls alone that the fast
// step cannot avoid (its lower bound: one square root and the pair's own
// logarithms, powers, sines and cosines per unordered pair, one exponential
// or power per ordered pair).
//
// The time step is 0, so every iteration works on the same positions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_world.h"
#include "core/formula.h"
#include "core/interaction.h"
#include "core/time_step.h"
#include "core/world_state.h"

namespace corvanta {
namespace {

WorldState FullWorld() {
  WorldState w;
  PutBenchPondons(w);
  w.TimeStep = 0;
  return w;
}

const Formula Formulas[] = {Formula::E, Formula::P, Formula::SE, Formula::SP, Formula::Zero};
const char* const FormulaNames[] = {"E", "P", "SE", "SP", "Zero"};

template <void (*Step)(WorldState&, Formula)>
void BM_Step(benchmark::State& state) {
  const Formula f = Formulas[state.range(0)];
  WorldState w = FullWorld();
  for (auto _ : state) {
    Step(w, f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // steps
  state.SetLabel(FormulaNames[state.range(0)]);
}

void BM_FastStep(benchmark::State& state) { BM_Step<AdvanceStep>(state); }
void BM_ReferenceStep(benchmark::State& state) { BM_Step<AdvanceStepReference>(state); }

// The arguments of every transcendental call of one fast step, by function.
struct Calls {
  std::vector<Real> Sqrt, Log, Exp, Sin, Cos;
};

Calls CallsOfOneStep(const WorldState& w, Formula f) {
  Calls c;
  const Real C = ParamC, D = ParamD;
  for (int i = 1; i <= MaxPondons; ++i) {
    for (int j = i + 1; j <= MaxPondons; ++j) {
      const Real dx = w.PosX[i] - w.PosX[j];
      const Real dy = w.PosY[i] - w.PosY[j];
      const Real dz = w.PosZ[i] - w.PosZ[j];
      const Real r2 = (dx * dx + dy * dy) + dz * dz;
      const Real r = sqrtl(r2);
      const Real Bi = w.ParamB[i], Bj = w.ParamB[j];
      c.Sqrt.push_back(r2);
      switch (f) {
        case Formula::E:
          c.Log.push_back(r2);
          c.Exp.insert(c.Exp.end(), {1.5L * logl(r2), -Bj / r, -Bi / r});
          break;
        case Formula::P:
          c.Log.insert(c.Log.end(), {r2, r});
          c.Exp.insert(c.Exp.end(), {1.5L * logl(r2), (Bj / r) * logl(r), (Bi / r) * logl(r)});
          break;
        case Formula::SE:
        case Formula::SP: {
          const Real q = (sinl(r * D) * C) + r;
          c.Sin.push_back(r * D);
          c.Cos.push_back(r * D);
          c.Log.insert(c.Log.end(), {r2, q});
          c.Exp.insert(c.Exp.end(), {logl(r2), 2 * logl(q)});
          if (f == Formula::SE) {
            c.Exp.insert(c.Exp.end(), {-Bj / q, -Bi / q});
          } else {
            c.Log.push_back(r);
            c.Exp.insert(c.Exp.end(), {(Bj / q) * logl(r), (Bi / q) * logl(r)});
          }
          break;
        }
        case Formula::Zero:
          break;
      }
    }
  }
  return c;
}

void BM_TranscendentalFloor(benchmark::State& state) {
  const Calls c = CallsOfOneStep(FullWorld(), Formulas[state.range(0)]);
  for (auto _ : state) {
    Real sum = 0;
    for (Real x : c.Sqrt) sum += sqrtl(x);
    for (Real x : c.Log) sum += logl(x);
    for (Real x : c.Exp) sum += expl(x);
    for (Real x : c.Sin) sum += sinl(x);
    for (Real x : c.Cos) sum += cosl(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());  // steps' worth of calls
  state.SetLabel(FormulaNames[state.range(0)]);
}

// The machine may be shared: with --benchmark_repetitions, the fastest
// repetition is the one least disturbed.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_FastStep)->DenseRange(0, 4)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReferenceStep)->DenseRange(0, 4)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_TranscendentalFloor)->DenseRange(0, 4)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace corvanta

BENCHMARK_MAIN();
