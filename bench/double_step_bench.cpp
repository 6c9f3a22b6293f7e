// The double-precision step against the 80-bit step on one thread, on the
// benchmarks' world of 48 live pondons.
//
//   double_step_bench [Google Benchmark options]
//     per-step times of both steps under each formula, and the double law
//     alone (without the advance);
//   double_step_bench --steps N --precision double|extended --formula F
//                     [--equal-b | --equal-ab]
//     makes N steps of that path, prints the time a step took (the loop
//     alone, timed inside) and exits: one side of a comparison in
//     alternated pairs (farm-bench --vs), its own figure kept by the caller;
//     --equal-b gives every slot B = 1, as the shipped examples have;
//     --equal-ab every slot A = 1 too, as the shipped examples have one A;
//   double_step_bench --write-world FILE [--equal-b]
//     writes the world the benchmarks step, for another program to step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_world.h"
#include "core/config_file.h"
#include "core/double_path/double_law.h"
#include "core/double_path/double_step.h"
#include "core/double_path/double_world.h"
#include "core/time_step.h"
#include "core/world_state.h"

namespace {

using corvanta::Formula;

corvanta::WorldState BenchWorld(bool equalB = false, bool equalA = false) {
  corvanta::WorldState w;
  w.TimeStep = 1e-5L;  // small, so the world hardly moves over a benchmark's steps
  PutBenchPondons(w);
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    if (equalB) w.ParamB[i] = 1;
    if (equalA) w.ParamA[i] = 1;
  }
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

// --steps N --precision double|extended --formula F [--equal-b]: N steps,
// then the time of one and the final x of slot 1 (so the work cannot be
// left out).
int RunSteps(int argc, char** argv) {
  long long steps = 0;
  std::string precision, formula, world;
  bool equalB = false, equalA = false;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "--equal-b") == 0) equalB = true;
    if (std::strcmp(argv[i], "--equal-ab") == 0) equalB = equalA = true;
    if (more && std::strcmp(argv[i], "--steps") == 0) steps = std::atoll(argv[++i]);
    if (more && std::strcmp(argv[i], "--precision") == 0) precision = argv[++i];
    if (more && std::strcmp(argv[i], "--formula") == 0) formula = argv[++i];
    if (more && std::strcmp(argv[i], "--write-world") == 0) world = argv[++i];
  }
  if (!world.empty()) {
    corvanta::WorldState w = BenchWorld(equalB, equalA);
    corvanta::WriteConfigFile(w, world);
    return 0;
  }
  Formula f = Formula::E;
  bool known = false;
  for (const Formula g : corvanta::AllFormulas)
    if (formula == corvanta::FormulaName(g)) f = g, known = true;
  if (steps <= 0 || !known || (precision != "double" && precision != "extended")) {
    std::fprintf(stderr,
                 "usage: double_step_bench --steps N --precision double|extended --formula E|P|SE|SP|Zero "
                 "[--equal-b | --equal-ab]\n       double_step_bench --write-world FILE [--equal-b | --equal-ab]\n");
    return 2;
  }
  corvanta::WorldState w = BenchWorld(equalB, equalA);
  const auto start = std::chrono::steady_clock::now();
  if (precision == "double") {
    corvanta::AdvanceStepsDouble(w, f, steps);
  } else {
    for (long long s = 0; s < steps; ++s) corvanta::AdvanceStep(w, f);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %s%s %.3f us/step (x1 %.21Lg)\n", precision.c_str(), formula.c_str(),
              equalA ? " equal-AB" : equalB ? " equal-B" : "",
              1e6 * seconds / static_cast<double>(steps), w.PosX[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--steps") == 0 || std::strcmp(argv[i], "--write-world") == 0)
      return RunSteps(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
