// The step's speed, printed as tables at the end of one run:
//  - one thread, 48 live pondons: the fast step against the transcendental
//    calls it cannot avoid, called alone on ready arguments, each kind in its
//    own loop over all pairs with its results stored (for E one sqrtl, one
//    logl and three expl per unordered pair); beside it the slots' sums and
//    the law's divisions, each alone on ready values in its own loop, which
//    with the calls make the floor of a step that leaves out nothing else,
//    and the three fused in one kernel (the divisions beside the calls);
//    the same step and calls on a world whose B are all equal (one factor
//    call per pair then serves both ends);
//  - 48 live: the speed-up of 2, 4 and 8 threads over one;
//  - the step time for 8, 16, 32 and 48 live pondons on 1, 2, 4 and 8 threads;
//  - below 16 live: one thread against all 8, where the pool's threshold
//    (StepThreads::Threshold) is to lie, and the pool's own choice.
// Every figure is the median of interleaved repetitions (the order of all
// runs is shuffled, so a busy spell of a shared machine spreads over all of
// them); the spread of the repetitions is printed as the noise. The
// one-thread benchmarks run on the first CPU the process was given.
//
// The time step is 0, so every iteration works on the same positions.
// Options of Google Benchmark apply; --benchmark_filter=Step/E/ runs a part.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_world.h"
#include "core/fast_step.h"
#include "core/formula.h"
#include "core/interaction.h"
#include "core/step_threads.h"
#include "core/time_step.h"
#include "core/world_state.h"

namespace corvanta {
namespace {

constexpr int Repetitions = 7;
// The one-thread step at 48 live and its calls alone, whose ratio is the
// yardstick: more repetitions, shuffled among the others.
constexpr int YardstickRepetitions = 15;
constexpr double MinSeconds = 0.05;
const Formula Laws[] = {Formula::E, Formula::P, Formula::SE, Formula::SP};
const int ThreadCounts[] = {1, 2, 4, 8};
const int LiveCounts[] = {8, 16, 32, 48};
const int SmallLiveCounts[] = {4, 6, 8, 10, 12, 14, 16};

// The one-thread benchmarks run on one CPU of those the process was given,
// the first, so that their figures do not depend on where the system moves
// them; the threaded ones on all of them.
class OnOneCpu {
 public:
  OnOneCpu() {
    CPU_ZERO(&given_);
    if (sched_getaffinity(0, sizeof given_, &given_) != 0) return;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (!CPU_ISSET(c, &given_)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(c, &one);
      pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
      return;
    }
  }
  ~OnOneCpu() {
    if (pinned_) sched_setaffinity(0, sizeof given_, &given_);
  }
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;

 private:
  cpu_set_t given_;
  bool pinned_ = false;
};

// The benchmarks' 48 pondons with `live` of them live, spread over the slots.
// With equalB every B is the first pondon's, as in the shipped examples.
WorldState BenchWorld(int live, bool equalB = false) {
  WorldState w;
  PutBenchPondons(w);
  w.TimeStep = 0;
  if (equalB)
    for (int i = 1; i <= MaxPondons; ++i) w.ParamB[i] = w.ParamB[1];
  for (int i = 1; i <= MaxPondons; ++i) w.Present[i] = 0;
  for (int k = 0; k < live; ++k) w.Present[k * MaxPondons / live + 1] = 1;
  return w;
}

// The one pool, of 8 threads, as a program holds it.
StepThreads& Pool() {
  static StepThreads pool(8);
  return pool;
}

// A step on exactly `threads` threads (1: the one-thread AdvanceStep), or
// with threads = 0 on those the pool chooses.
void Step(benchmark::State& state, Formula f, int threads, int live, bool equalB = false) {
  WorldState w = BenchWorld(live, equalB);
  if (threads == 1) {
    const OnOneCpu pin;
    for (auto _ : state) {
      AdvanceStep(w, f);
      benchmark::ClobberMemory();
    }
    return;
  }
  StepThreads& pool = Pool();
  pool.UseThreads(threads);
  for (auto _ : state) {
    AdvanceStep(w, f, pool);
    benchmark::ClobberMemory();
  }
}

void ReferenceStep(benchmark::State& state, Formula f) {
  const OnOneCpu pin;
  WorldState w = BenchWorld(MaxPondons);
  for (auto _ : state) {
    AdvanceStepReference(w, f);
    benchmark::ClobberMemory();
  }
}

// The arguments of every transcendental call of one fast step, by kind of
// call, each in its own array and in the order the step calls them: the
// squared distances, then per formula the logarithms' arguments and the
// exponentials' (1.5·ln r² or ln r², 2·ln q, then the factors' exponents of
// the lower ends, then those of the higher ones where the ends' B differ:
// where they are equal the step calls once for both), and r·D for the sine
// and cosine. Kept in one block of fixed layout, each array at the same
// place at every run of the benchmark and none at a multiple of 4 KiB from
// the results (a load and a store that far apart slow each other down).
struct CallArgs {
  static constexpr int Pairs = MaxPondons * (MaxPondons - 1) / 2;
  Real Sqrt[Pairs];
  Real Log[3 * Pairs];
  Real Exp[4 * Pairs];
  Real Trig[Pairs];
  int Logs = 0, Exps = 0, Trigs = 0;
};

struct CallResults {
  Real Out[4 * CallArgs::Pairs + 40];  // offset from the arguments by the block's odd size
  Real Cos[CallArgs::Pairs];
};

struct alignas(64) CallBlock {
  CallArgs Args;
  Real Gap[5];  // the results 80 bytes past a 64-byte line of the arguments
  CallResults Results;
};

void PrepareCalls(const WorldState& w, Formula f, CallArgs& c) {
  const Real C = ParamC, D = ParamD;
  std::vector<Real> logs, firstExps, lo, hi, trig;
  int pairs = 0;
  for (int i = 1; i <= MaxPondons; ++i) {
    for (int j = i + 1; j <= MaxPondons; ++j) {
      if (w.Present[i] == 0 || w.Present[j] == 0) continue;
      const Real dx = w.PosX[i] - w.PosX[j];
      const Real dy = w.PosY[i] - w.PosY[j];
      const Real dz = w.PosZ[i] - w.PosZ[j];
      const Real r2 = (dx * dx + dy * dy) + dz * dz;
      const Real r = sqrtl(r2);
      const Real Bi = w.ParamB[i], Bj = w.ParamB[j];
      const bool same = std::memcmp(&Bi, &Bj, RealBytes) == 0;
      c.Sqrt[pairs++] = r2;
      switch (f) {
        case Formula::E:
          logs.push_back(r2);
          firstExps.push_back(1.5L * logl(r2));
          lo.push_back(-Bj / r);
          if (!same) hi.push_back(-Bi / r);
          break;
        case Formula::P:
          logs.insert(logs.end(), {r2, r});
          firstExps.push_back(1.5L * logl(r2));
          lo.push_back((Bj / r) * logl(r));
          if (!same) hi.push_back((Bi / r) * logl(r));
          break;
        case Formula::SE:
        case Formula::SP: {
          const Real q = (sinl(r * D) * C) + r;
          trig.push_back(r * D);
          logs.insert(logs.end(), {r2, q});
          if (f == Formula::SP) logs.push_back(r);
          firstExps.insert(firstExps.end(), {logl(r2), 2 * logl(q)});
          if (f == Formula::SE) {
            lo.push_back(-Bj / q);
            if (!same) hi.push_back(-Bi / q);
          } else {
            lo.push_back((Bj / q) * logl(r));
            if (!same) hi.push_back((Bi / q) * logl(r));
          }
          break;
        }
        case Formula::Zero:
          break;
      }
    }
  }
  c.Logs = static_cast<int>(logs.size());
  std::copy(logs.begin(), logs.end(), c.Log);
  std::vector<Real> exps = firstExps;
  exps.insert(exps.end(), lo.begin(), lo.end());
  exps.insert(exps.end(), hi.begin(), hi.end());
  c.Exps = static_cast<int>(exps.size());
  std::copy(exps.begin(), exps.end(), c.Exp);
  c.Trigs = static_cast<int>(trig.size());
  std::copy(trig.begin(), trig.end(), c.Trig);
}

// The calls alone: each kind in its own loop over ready arguments, each
// result stored, as a kernel that does nothing else would; on one CPU.
void CallsAlone(benchmark::State& state, Formula f, bool equalB) {
  const OnOneCpu pin;
  static CallBlock block;
  CallArgs& c = block.Args;
  CallResults& o = block.Results;
  PrepareCalls(BenchWorld(MaxPondons, equalB), f, c);
  const bool sinCos = StepUsesSinCos();
  for (auto _ : state) {
    for (int k = 0; k < CallArgs::Pairs; ++k) o.Out[k] = sqrtl(c.Sqrt[k]);
    for (int k = 0; k < c.Logs; ++k) o.Out[k] = logl(c.Log[k]);
    for (int k = 0; k < c.Exps; ++k) o.Out[k] = expl(c.Exp[k]);
    if (sinCos) {
      for (int k = 0; k < c.Trigs; ++k) sincosl(c.Trig[k], &o.Out[k], &o.Cos[k]);
    } else {
      for (int k = 0; k < c.Trigs; ++k) o.Cos[k] = cosl(c.Trig[k]);
      for (int k = 0; k < c.Trigs; ++k) o.Out[k] = sinl(c.Trig[k]);
    }
    benchmark::ClobberMemory();
  }
}

// The calls of one step in the old arrangement (the fused floor's): every
// kind's arguments in a vector of its own.
struct Calls {
  std::vector<Real> Sqrt, Log, Exp, Sin, Cos, SinCos;
};

Calls CallsOfOneStep(const WorldState& w, Formula f) {
  static CallArgs c;
  PrepareCalls(w, f, c);
  Calls out;
  out.Sqrt.assign(c.Sqrt, c.Sqrt + CallArgs::Pairs);
  out.Log.assign(c.Log, c.Log + c.Logs);
  out.Exp.assign(c.Exp, c.Exp + c.Exps);
  if (StepUsesSinCos()) {
    out.SinCos.assign(c.Trig, c.Trig + c.Trigs);
  } else {
    out.Sin.assign(c.Trig, c.Trig + c.Trigs);
    out.Cos.assign(c.Trig, c.Trig + c.Trigs);
  }
  return out;
}

// What a term of a slot's sum needs, ready: the pair's part before A along
// each axis (with this end's sign), this end's factor, the other slot's A
// and B and, under P, 1 - ln r.
struct ReadyTerm {
  Real VX, VY, VZ, F, A, B, S;
};

template <Formula F>
inline void AddTerm(Real& sum, const ReadyTerm& t, Real v) {
  const Real term = t.F * ((v * t.A) * t.B);
  if constexpr (F == Formula::E || F == Formula::SE) {
    sum = sum - term;
  } else if constexpr (F == Formula::P) {
    sum = t.S * term + sum;
  } else {
    sum = term + sum;
  }
}

template <Formula F>
void SumAll(const std::vector<ReadyTerm>& terms, Real* out) {
  const ReadyTerm* t = terms.data();
  for (int i = 1; i <= MaxPondons; ++i) {
    Real sx = 0, sy = 0, sz = 0;
    const ReadyTerm* end = t + (MaxPondons - 1);
    if (i < FirstSlotWithYZ) {
      for (; t != end; ++t) AddTerm<F>(sx, *t, t->VX);
    } else {
      for (; t != end; ++t) {
        AddTerm<F>(sx, *t, t->VX);
        AddTerm<F>(sy, *t, t->VY);
        AddTerm<F>(sz, *t, t->VZ);
      }
    }
    out[3 * i] = sx;
    out[3 * i + 1] = sy;
    out[3 * i + 2] = sz;
  }
}

// The slots' sums alone: every term of one step, from values laid out in the
// order each sum reads them, so that only the law's own products and sums
// are left (each term (v·A)·B, times the factor, under P times 1 - ln r,
// then added; slots 1 to 5 along x only).
void SumsAlone(benchmark::State& state, Formula f) {
  const OnOneCpu pin;
  const WorldState w = BenchWorld(MaxPondons);
  std::vector<ReadyTerm> terms;
  for (int i = 1; i <= MaxPondons; ++i)
    for (int j = 1; j <= MaxPondons; ++j)
      if (j != i)
        terms.push_back({w.PosX[i] - w.PosX[j], w.PosY[i] - w.PosY[j], w.PosZ[i] - w.PosZ[j],
                         0.5L + w.ParamB[j] / 8, w.ParamA[j], w.ParamB[j], 1 - w.ParamB[i] / 4});
  std::vector<Real> out(3 * (MaxPondons + 1));
  for (auto _ : state) {
    switch (f) {
      case Formula::E: SumAll<Formula::E>(terms, out.data()); break;
      case Formula::P: SumAll<Formula::P>(terms, out.data()); break;
      case Formula::SE: SumAll<Formula::SE>(terms, out.data()); break;
      case Formula::SP: SumAll<Formula::SP>(terms, out.data()); break;
      case Formula::Zero: break;
    }
    benchmark::ClobberMemory();
  }
}

// The divisions alone: per pair those the law cannot do without, on ready
// values, each result stored: both ends' B over r (or over q under SE and
// SP), and 1 over each power of the denominator (one under E and P, two
// under SE and SP).
void DivisionsAlone(benchmark::State& state, Formula f) {
  const OnOneCpu pin;
  const WorldState w = BenchWorld(MaxPondons);
  const int perPair = f == Formula::SE || f == Formula::SP ? 4 : 3;
  std::vector<Real> num, den;
  for (int i = 1; i <= MaxPondons; ++i)
    for (int j = i + 1; j <= MaxPondons; ++j) {
      const Real dx = w.PosX[i] - w.PosX[j], dy = w.PosY[i] - w.PosY[j], dz = w.PosZ[i] - w.PosZ[j];
      const Real r = sqrtl((dx * dx + dy * dy) + dz * dz);
      const Real n[4] = {w.ParamB[j], w.ParamB[i], 1, 1}, d[4] = {r, r, r * r * r, r * r};
      num.insert(num.end(), n, n + perPair);
      den.insert(den.end(), d, d + perPair);
    }
  std::vector<Real> out(num.size());
  for (auto _ : state) {
    for (std::size_t k = 0; k < num.size(); ++k) out[k] = num[k] / den[k];
    benchmark::ClobberMemory();
  }
}

// The law's calls, divisions and sums together and nothing else, fused as
// well as a step could fuse them: the calls as in CallsAlone, each kind in
// its own loop over ready arguments, with one division of ready values
// beside each expl (there are as many of those as of the law's divisions,
// 3 per pair under E and P, 4 under SE and SP), so that the divisions run
// while the calls do; then the sums as in SumsAlone. What a step takes
// beyond this is the distances, the parts of the terms before A and the
// values between the passes.
void FusedFloor(benchmark::State& state, Formula f) {
  const OnOneCpu pin;
  const WorldState w = BenchWorld(MaxPondons);
  const Calls c = CallsOfOneStep(w, f);
  std::vector<Real> num, den;
  const int perPair = f == Formula::SE || f == Formula::SP ? 4 : 3;
  for (int i = 1; i <= MaxPondons; ++i)
    for (int j = i + 1; j <= MaxPondons; ++j) {
      const Real dx = w.PosX[i] - w.PosX[j], dy = w.PosY[i] - w.PosY[j], dz = w.PosZ[i] - w.PosZ[j];
      const Real r = sqrtl((dx * dx + dy * dy) + dz * dz);
      const Real n[4] = {w.ParamB[j], w.ParamB[i], 1, 1}, d[4] = {r, r, r * r * r, r * r};
      num.insert(num.end(), n, n + perPair);
      den.insert(den.end(), d, d + perPair);
    }
  std::vector<ReadyTerm> terms;
  for (int i = 1; i <= MaxPondons; ++i)
    for (int j = 1; j <= MaxPondons; ++j)
      if (j != i)
        terms.push_back({w.PosX[i] - w.PosX[j], w.PosY[i] - w.PosY[j], w.PosZ[i] - w.PosZ[j],
                         0.5L + w.ParamB[j] / 8, w.ParamA[j], w.ParamB[j], 1 - w.ParamB[i] / 4});
  std::vector<Real> out(3 * c.Exp.size() + c.Sqrt.size() + 8), quotients(num.size());
  std::vector<Real> sums(3 * (MaxPondons + 1));
  Real* o = out.data();
  Real* q = quotients.data();
  const std::size_t exps = c.Exp.size();
  for (auto _ : state) {
    for (std::size_t k = 0; k < c.Sqrt.size(); ++k) o[k] = sqrtl(c.Sqrt[k]);
    for (std::size_t k = 0; k < c.Log.size(); ++k) o[k] = logl(c.Log[k]);
    for (std::size_t k = 0; k < exps; ++k) {
      o[k] = expl(c.Exp[k]);
      q[k] = num[k] / den[k];
    }
    for (std::size_t k = 0; k < c.SinCos.size(); ++k) sincosl(c.SinCos[k], &o[2 * k], &o[2 * k + 1]);
    for (std::size_t k = 0; k < c.Sin.size(); ++k) o[k] = sinl(c.Sin[k]);
    for (std::size_t k = 0; k < c.Cos.size(); ++k) o[k] = cosl(c.Cos[k]);
    switch (f) {
      case Formula::E: SumAll<Formula::E>(terms, sums.data()); break;
      case Formula::P: SumAll<Formula::P>(terms, sums.data()); break;
      case Formula::SE: SumAll<Formula::SE>(terms, sums.data()); break;
      case Formula::SP: SumAll<Formula::SP>(terms, sums.data()); break;
      case Formula::Zero: break;
    }
    benchmark::ClobberMemory();
  }
}

// ---------------------------------------------------------------------------
// registry and summary

enum class Kind { Step, Chosen, Reference, Calls, Sums, Divisions, Fused };

struct Config {
  Kind What;
  Formula Law;
  int Threads = 1;
  int Live = MaxPondons;
};

std::map<std::string, Config> configs;       // by benchmark name
std::map<std::string, std::vector<double>> seconds;  // per step, one per repetition

void Register(const std::string& name, Config c, std::function<void(benchmark::State&)> fn,
              int repetitions = Repetitions) {
  configs[name] = c;
  benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& s) { fn(s); })
      ->Repetitions(repetitions)
      ->MinTime(MinSeconds)
      ->MinWarmUpTime(0.02)
      ->Unit(benchmark::kMicrosecond);
}

std::string StepName(Formula f, int threads, int live) {
  return std::string("Step/") + FormulaName(f) + "/threads:" + std::to_string(threads) +
         "/live:" + std::to_string(live);
}

void RegisterAll() {
  for (Formula f : Laws) {
    for (int live : LiveCounts)
      for (int t : ThreadCounts)
        Register(StepName(f, t, live), {Kind::Step, f, t, live},
                 [=](benchmark::State& s) { Step(s, f, t, live); },
                 t == 1 && live == MaxPondons ? YardstickRepetitions : Repetitions);
    Register(StepName(f, 1, MaxPondons) + "/equal-B", {Kind::Step, f, 1, MaxPondons},
             [=](benchmark::State& s) { Step(s, f, 1, MaxPondons, true); }, YardstickRepetitions);
    for (int live : SmallLiveCounts) {
      if (live != 8 && live != 16) {
        for (int t : {1, 8})
          Register(StepName(f, t, live), {Kind::Step, f, t, live},
                   [=](benchmark::State& s) { Step(s, f, t, live); });
      }
      Register(std::string("Chosen/") + FormulaName(f) + "/live:" + std::to_string(live),
               {Kind::Chosen, f, 8, live},
               [=](benchmark::State& s) { Step(s, f, 0, live); });
    }
  }
  Register(StepName(Formula::Zero, 1, MaxPondons), {Kind::Step, Formula::Zero, 1, MaxPondons},
           [](benchmark::State& s) { Step(s, Formula::Zero, 1, MaxPondons); });
  for (Formula f : AllFormulas) {
    Register(std::string("Reference/") + FormulaName(f), {Kind::Reference, f},
             [=](benchmark::State& s) { ReferenceStep(s, f); });
    Register(std::string("CallsAlone/") + FormulaName(f), {Kind::Calls, f},
             [=](benchmark::State& s) { CallsAlone(s, f, false); }, YardstickRepetitions);
    if (f != Formula::Zero)
      Register(std::string("CallsAlone/") + FormulaName(f) + "/equal-B", {Kind::Calls, f},
               [=](benchmark::State& s) { CallsAlone(s, f, true); }, YardstickRepetitions);
  }
  for (Formula f : Laws) {
    Register(std::string("SumsAlone/") + FormulaName(f), {Kind::Sums, f},
             [=](benchmark::State& s) { SumsAlone(s, f); });
    Register(std::string("DivisionsAlone/") + FormulaName(f), {Kind::Divisions, f},
             [=](benchmark::State& s) { DivisionsAlone(s, f); });
    Register(std::string("FusedFloor/") + FormulaName(f), {Kind::Fused, f},
             [=](benchmark::State& s) { FusedFloor(s, f); });
  }
}

// Keeps the time per step of every repetition as the runs are reported.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      seconds[run.run_name.function_name].push_back(run.real_accumulated_time /
                                              static_cast<double>(run.iterations));
    }
    // On the console, only each benchmark's median.
    std::vector<Run> medians;
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians.push_back(run);
    if (!medians.empty()) ConsoleReporter::ReportRuns(medians);
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// (largest - smallest) / median of a benchmark's repetitions.
double Spread(const std::vector<double>& v) {
  if (v.size() < 2) return NAN;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return (*hi - *lo) / Median(v);
}

double Micro(const std::string& name) { return 1e6 * Median(seconds[name]); }

bool Measured(const std::string& name);

void PrintOneThread() {
  std::printf("\nOne thread, 48 live: the step against the calls alone (targets: E, P <= 1.28; "
              "SE, SP <= 1.10)\n");
  std::printf("  law   step us   calls us   ratio   sums us   divisions us   floor   fused us   fused"
              "   reference us   sincosl\n");
  for (Formula f : AllFormulas) {
    const double step = Micro(StepName(f, 1, MaxPondons));
    const double calls = Micro(std::string("CallsAlone/") + FormulaName(f));
    const bool law = f != Formula::Zero;
    const double sums = law ? Micro(std::string("SumsAlone/") + FormulaName(f)) : 0;
    const double divisions = law ? Micro(std::string("DivisionsAlone/") + FormulaName(f)) : 0;
    const double fused = law ? Micro(std::string("FusedFloor/") + FormulaName(f)) : 0;
    const double ref = Micro(std::string("Reference/") + FormulaName(f));
    std::printf("  %-4s %8.1f %10.1f %7.3f %9.1f %14.1f %7.3f %10.1f %7.3f %14.1f   %s\n", FormulaName(f), step,
                calls, step / calls, sums, divisions, (calls + sums + divisions) / calls, fused, fused / calls, ref,
                (f == Formula::SE || f == Formula::SP) ? (StepUsesSinCos() ? "yes" : "no") : "");
  }
  std::printf("  floor: (calls + sums + divisions) / calls, each alone on ready values in its own "
              "loop;\n  fused: the calls, the divisions beside the expl calls, and the sums, in one "
              "kernel, over the calls alone\n");
  if (!Measured(StepName(Formula::E, 1, MaxPondons) + "/equal-B")) return;
  std::printf("\nOne thread, 48 live, every B the same (one factor call serves both ends of a pair)\n");
  std::printf("  law   step us   calls us   ratio   step with B apart us\n");
  for (Formula f : Laws) {
    const double step = Micro(StepName(f, 1, MaxPondons) + "/equal-B");
    const double calls = Micro(std::string("CallsAlone/") + FormulaName(f) + "/equal-B");
    std::printf("  %-4s %8.1f %10.1f %7.3f %12.1f\n", FormulaName(f), step, calls, step / calls,
                Micro(StepName(f, 1, MaxPondons)));
  }
}

void PrintSpeedUps() {
  std::printf("\n48 live: speed-up over one thread (targets: 2 threads >= 1.6; 8 threads >= 2.5 "
              "under E and P, >= 3.5 under SE and SP)\n");
  std::printf("  law   2 threads   4 threads   8 threads\n");
  for (Formula f : Laws) {
    const double one = Micro(StepName(f, 1, MaxPondons));
    std::printf("  %-4s", FormulaName(f));
    for (int t : {2, 4, 8}) std::printf(" %11.2f", one / Micro(StepName(f, t, MaxPondons)));
    std::printf("\n");
  }
}

void PrintLiveTable() {
  std::printf("\nStep time in microseconds by live pondons and threads\n");
  std::printf("  law   live   1 thread   2 threads   4 threads   8 threads\n");
  for (Formula f : Laws)
    for (int live : LiveCounts) {
      std::printf("  %-4s %5d", FormulaName(f), live);
      for (int t : ThreadCounts) std::printf(" %10.1f", Micro(StepName(f, t, live)));
      std::printf("\n");
    }
}

void PrintThreshold() {
  std::printf("\nFew live pondons: 1 thread against 8, and the pool's choice (threads from "
              "StepThreads::Threshold live pondons on)\n");
  std::printf("  law   live   1 thread us   8 threads us   chosen us   threshold\n");
  for (Formula f : Laws)
    for (int live : SmallLiveCounts) {
      std::printf("  %-4s %5d %13.1f %14.1f %11.1f   %d\n", FormulaName(f), live,
                  Micro(StepName(f, 1, live)), Micro(StepName(f, 8, live)),
                  Micro(std::string("Chosen/") + FormulaName(f) + "/live:" + std::to_string(live)),
                  StepThreads::Threshold(f, Pool().Count()));
    }
}

void PrintNoise() {
  std::vector<double> spreads;
  for (const auto& [name, v] : seconds) {
    const double s = Spread(v);
    if (!std::isnan(s)) spreads.push_back(s);
  }
  if (spreads.empty()) return;
  std::sort(spreads.begin(), spreads.end());
  std::printf("\nNoise: spread (largest - smallest) / median of the repetitions of each "
              "benchmark (%d, the yardstick's %d): median %.1f%%, 90th percentile %.1f%%, largest %.1f%%\n",
              Repetitions, YardstickRepetitions, 100 * Median(spreads), 100 * spreads[spreads.size() * 9 / 10],
              100 * spreads.back());
}

bool Measured(const std::string& name) { return !seconds[name].empty(); }

void PrintSummary() {
  if (Measured(StepName(Formula::E, 1, MaxPondons)) && Measured("CallsAlone/E")) PrintOneThread();
  if (Measured(StepName(Formula::SP, 8, MaxPondons))) PrintSpeedUps();
  if (Measured(StepName(Formula::SP, 8, 8))) PrintLiveTable();
  if (Measured("Chosen/SP/live:16")) PrintThreshold();
  PrintNoise();
}

bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!corvanta::HasFlag(argc, argv, "--benchmark_enable_random_interleaving"))
    args.push_back(interleave);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  corvanta::RegisterAll();
  corvanta::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  corvanta::PrintSummary();
  return 0;
}
