#pragma once
// The threads that steps share: a pool made once by whoever runs the steps
// (the runner, the window's run), and the choice of how many of its threads
// a step uses. Handing a step out costs a few microseconds whatever its size
// (waking the workers, the barrier, the pair values moving between cores),
// so below a number of live pondons that depends on the formula and on the
// number of threads, one thread is faster than several.

#include "core/formula.h"
#include "core/worker_pool.h"

namespace corvanta {

class StepThreads {
 public:
  // The machine's cores, at most 8 (and at least 1).
  static int DefaultCount();

  // count threads in all, the caller's included: count - 1 workers are
  // started here, none for 1.
  explicit StepThreads(int count);

  int Count() const { return pool_.Size(); }

  // From now on every step uses exactly n threads (1..Count()), whatever the
  // number of live pondons, or with n = 0 the threads that pay (as at
  // first). For tests and benchmarks of a given number of threads.
  void UseThreads(int n);

  // How many threads a step with `live` live pondons under formula f uses:
  // 1 below Threshold(f, Count()), else Count(); or as UseThreads set.
  int ThreadsFor(int live, Formula f) const;

  // The fewest live pondons for which a step under f on `threads` threads
  // is faster than on one: where the step's work, spread over the threads,
  // saves more than handing it out costs. The work per pair and the cost
  // are measured with bench/kernel_bench (docs/performance.md); the measured
  // crossing on 8 threads is where this puts it. MaxPondons + 1 for never.
  static int Threshold(Formula f, int threads);

  WorkerPool& Pool() { return pool_; }

 private:
  WorkerPool pool_;
  int forced_ = 0;  // threads of every step, or 0
};

}  // namespace corvanta
