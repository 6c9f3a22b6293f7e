// The double-precision step against the 80-bit step on one thread, on the
// benchmarks' world of 48 live pondons.
//
//   double_step_bench [Google Benchmark options]
//     per-step times of both steps under each formula, and the double law
//     alone (without the advance);
//   double_step_bench --steps N --precision double|extended --formula F
//     makes N steps of that path and exits: one side of a whole-process
//     comparison in alternated pairs (farm-bench --vs), where start-up is
//     the same small part of both sides.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_world.h"
#include "core/double_path/double_law.h"
#include "core/double_path/double_step.h"
#include "core/double_path/double_world.h"
#include "core/time_step.h"
#include "core/world_state.h"

namespace {

using corvanta::Formula;

corvanta::WorldState BenchWorld() {
  corvanta::WorldState w;
  w.TimeStep = 1e-5L;  // small, so the world hardly moves over a benchmark's steps
  PutBenchPondons(w);
  return w;
}

Formula FormulaArg(int64_t k) { return corvanta::AllFormulas[k]; }

void ExtendedStep(benchmark::State& state) {
  const Formula f = FormulaArg(state.range(0));
  corvanta::WorldState w = BenchWorld();
  for (auto _ : state) corvanta::AdvanceStep(w, f);
  state.SetLabel(corvanta::FormulaName(f));
}

void DoubleStep(benchmark::State& state) {
  const Formula f = FormulaArg(state.range(0));
  if (!corvanta::MachineHasDoubleTarget()) {
    state.SkipWithError("no AVX2 with FMA");
    return;
  }
  corvanta::DoubleWorld d = corvanta::ToDoubleWorld(BenchWorld());
  for (auto _ : state) corvanta::DoubleStep(d, f);
  state.SetLabel(corvanta::FormulaName(f));
}

void DoubleLawAlone(benchmark::State& state) {
  const Formula f = FormulaArg(state.range(0));
  if (!corvanta::MachineHasDoubleTarget()) {
    state.SkipWithError("no AVX2 with FMA");
    return;
  }
  const corvanta::DoubleWorld d = corvanta::ToDoubleWorld(BenchWorld());
  corvanta::DoubleAccelerations a;
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvanta::TryDoubleAccelerations(d, {d.X, d.Y, d.Z}, f, a));
    benchmark::ClobberMemory();
  }
  state.SetLabel(corvanta::FormulaName(f));
}

// E, P, SE, SP.
BENCHMARK(ExtendedStep)->DenseRange(0, 3);
BENCHMARK(DoubleStep)->DenseRange(0, 3);
BENCHMARK(DoubleLawAlone)->DenseRange(0, 3);

// --steps N --precision double|extended --formula F: N steps, then the
// final x of slot 1 (so the work cannot be left out).
int RunSteps(int argc, char** argv) {
  long long steps = 0;
  std::string precision, formula;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--steps") == 0) steps = std::atoll(argv[i + 1]);
    if (std::strcmp(argv[i], "--precision") == 0) precision = argv[i + 1];
    if (std::strcmp(argv[i], "--formula") == 0) formula = argv[i + 1];
  }
  Formula f = Formula::E;
  bool known = false;
  for (const Formula g : corvanta::AllFormulas)
    if (formula == corvanta::FormulaName(g)) f = g, known = true;
  if (steps <= 0 || !known || (precision != "double" && precision != "extended")) {
    std::fprintf(stderr, "usage: double_step_bench --steps N --precision double|extended --formula E|P|SE|SP|Zero\n");
    return 2;
  }
  corvanta::WorldState w = BenchWorld();
  if (precision == "double") {
    corvanta::AdvanceStepsDouble(w, f, steps);
  } else {
    for (long long s = 0; s < steps; ++s) corvanta::AdvanceStep(w, f);
  }
  std::printf("%.21Lg\n", w.PosX[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--steps") == 0) return RunSteps(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
