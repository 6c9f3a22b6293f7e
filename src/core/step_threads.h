#pragma once
// The threads that steps share: a pool made once by whoever runs the steps
// (the runner, the window's run), and the choice of how many of its threads
// a step uses. Handing a step out costs a few microseconds whatever its size
// (waking the workers, the pair values moving between cores), so below a
// number of live pondons that depends on the formula and on the number of
// threads, one thread is faster than several. Above it, unless the count is
// fixed, the count follows how the steps go (ThreadCountTuner): on a machine
// whose cores are busy with other programs, fewer threads are faster. The
// count never changes the bits of a step.

#include <cstdint>
#include <string_view>

#include "core/formula.h"
#include "core/thread_count_tuner.h"
#include "core/worker_pool.h"

namespace corvanta {

class StepThreads {
 public:
  static constexpr int MaxDefault = 8;

  // The CPUs this process may run on: those of its affinity mask, fewer when
  // its control group's CPU quota (cpu.max) allows less; at least 1.
  static int AvailableCpus();
  // The CPUs a cgroup cpu.max line ("QUOTA PERIOD" or "max PERIOD") allows,
  // rounded up; 0 for no limit or a line that says nothing clear.
  static int CpusOfQuota(std::string_view cpuMax);
  // The threads of an adapting pool: twice AvailableCpus(), at most
  // MaxDefault. More threads than CPUs go faster when other programs keep
  // the CPUs busy (the system shares a CPU among its busy threads, not
  // among programs); the tuner finds out.
  static int DefaultCount();

  // count threads in all, the caller's included: count - 1 workers are
  // started here, none for 1. With adapt, a step uses as many of them as
  // go fastest now, starting from as many as the CPUs given; without, all
  // of them (where threads pay at all).
  explicit StepThreads(int count, bool adapt = true);

  int Count() const { return pool_.Size(); }

  // From now on every step uses exactly n threads (1..Count()), whatever the
  // number of live pondons, or with n = 0 the threads that pay (as at
  // first). For tests and benchmarks of a given number of threads.
  void UseThreads(int n);

  // How many threads a step with `live` live pondons under formula f uses:
  // 1 below Threshold(f, Count()); else Count(), or with adapt the count the
  // tuner has come to; or as UseThreads set.
  int ThreadsFor(int live, Formula f);

  // What the last ThreadsFor gave (1 before any).
  int LastCount() const { return last_; }

  // Tells how a step that ThreadsFor(live, f) gave `threads` for went: it
  // took `nanoseconds` in all.
  void StepTook(int threads, std::int64_t nanoseconds);
  // Whether steps are timed for the tuner (adapting, and enough live
  // pondons for threads to pay).
  bool Tuning() const { return tuning_; }

  // The fewest live pondons for which a step under f on `threads` threads
  // is faster than on one: where the step's work, spread over the threads,
  // saves more than handing it out costs. The work per pair and the cost
  // are measured with bench/kernel_bench (docs/performance.md); the measured
  // crossing on 8 threads is where this puts it. MaxPondons + 1 for never.
  static int Threshold(Formula f, int threads);

  WorkerPool& Pool() { return pool_; }

 private:
  int CountFor(int live, Formula f);  // ThreadsFor's answer

  WorkerPool pool_;
  const bool adapt_;
  int forced_ = 0;  // threads of every step, or 0
  ThreadCountTuner tuner_;
  // What the tuner learnt about: steps of this many live under this formula.
  int tunedLive_ = -1;
  Formula tunedLaw_ = Formula::Zero;
  bool tuning_ = false;
  int last_ = 1;  // the last ThreadsFor's count
};

}  // namespace corvanta
