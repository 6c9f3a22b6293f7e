#pragma once
// The one place the Python module gets the threads a step runs on. A step
// call borrows a StepThreads of the size asked for from a process-wide
// shelf and gives it back when it ends, so worlds stepped from several
// Python threads at once never share one, and a pool is made once per size
// however many calls there are.
#include <memory>

#include "core/step_threads.h"

namespace corvanta::python {

// threads: as the runner's --threads, the caller's included: N steps on N
// threads where threads pay; 0 (auto) on the adapting default, which starts
// on as many threads as the CPUs given and tunes the count during the run.
class StepThreadsLease {
 public:
  explicit StepThreadsLease(int threads);
  ~StepThreadsLease();
  StepThreadsLease(const StepThreadsLease&) = delete;
  StepThreadsLease& operator=(const StepThreadsLease&) = delete;

  StepThreads& Threads() { return *threads_; }

 private:
  int asked_;  // the count asked for, or 0 for auto
  std::unique_ptr<StepThreads> threads_;
};

}  // namespace corvanta::python
