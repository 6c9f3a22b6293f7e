// A step of each integrator at 48 live, on one thread and on eight, with the
// law evaluations it makes counted: "evaluations/s" against euler's says
// what the integrators' bookkeeping (phases, kicks, the world's print, the
// Runge-Kutta stages) costs beside the law itself. The world moves on from
// step to step (a fresh copy every 2000 steps), as a run's does, so the
// accelerations an integrator keeps are used as in a run.
//   integrator_bench --benchmark_repetitions=6

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_world.h"
#include "core/integrators/integrator.h"
#include "core/integrators/stepper.h"
#include "core/run_step.h"
#include "core/step_threads.h"
#include "core/world_state.h"

namespace {

using namespace corvanta;

void BM_IntegratorStep(benchmark::State& state) {
  const auto kind = static_cast<Integrator>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const Formula f = static_cast<Formula>(state.range(2));
  WorldState start;
  PutBenchPondons(start);
  start.TimeStep = 0.0001L;
  auto w = std::make_unique<WorldState>(start);
  StepThreads pool(threads, false);
  pool.UseThreads(threads);
  Stepper stepper(kind, 1e-12L);
  std::int64_t steps = 0;
  for (auto _ : state) {
    if (++steps % 2000 == 0) {
      state.PauseTiming();
      *w = start;
      state.ResumeTiming();
    }
    CountStep(*w, stepper.Step(*w, f, threads > 1 ? &pool : nullptr));
  }
  // An accepted step of adaptive makes 12 evaluations, a rejected try 11.
  double evaluations = static_cast<double>(state.iterations()) * LawEvaluationsPerStep(kind);
  if (kind == Integrator::Adaptive) evaluations += 11.0 * static_cast<double>(stepper.RejectedSteps());
  state.counters["evaluations/s"] = benchmark::Counter(evaluations, benchmark::Counter::kIsRate);
  state.counters["rejected"] = static_cast<double>(stepper.RejectedSteps());
  state.SetLabel(std::string(IntegratorName(kind)) + " " + FormulaName(f));
}

void Arguments(benchmark::internal::Benchmark* b) {
  for (const int threads : {1, 8})
    for (const Formula f : {Formula::E, Formula::SE})
      for (const Integrator k : AllIntegrators)
        b->Args({static_cast<long>(k), threads, static_cast<long>(f)});
}

BENCHMARK(BM_IntegratorStep)->Apply(Arguments)->UseRealTime()->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
