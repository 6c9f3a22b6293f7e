#pragma once
// The threads that steps share: a pool made once by whoever runs the steps
// (the runner, the window's run), and the choice of how many of its threads
// a step uses. Below a number of live pondons that depends on the formula,
// one thread is faster than several: handing the work out and waiting at the
// barrier then cost more than the threads save.

#include "core/formula.h"
#include "core/worker_pool.h"

namespace corvanta {

// Whether a step uses threads only where they pay, or always all of them.
enum class ThreadUse {
  WherePays,
  Always,  // for tests and benchmarks of a given number of threads
};

class StepThreads {
 public:
  // The machine's cores, at most 8 (and at least 1).
  static int DefaultCount();

  // count threads in all, the caller's included: count - 1 workers are
  // started here, none for 1.
  explicit StepThreads(int count, ThreadUse use = ThreadUse::WherePays);

  int Count() const { return pool_.Size(); }

  // How many threads a step with `live` live pondons under formula f uses:
  // 1 below the formula's threshold, else Count(); always Count() under
  // ThreadUse::Always.
  int ThreadsFor(int live, Formula f) const;

  // The fewest live pondons for which a step under f uses more than one
  // thread. Measured with bench/kernel_bench (see docs/performance.md).
  static int Threshold(Formula f);

  WorkerPool& Pool() { return pool_; }

 private:
  WorkerPool pool_;
  ThreadUse use_;
};

}  // namespace corvanta
