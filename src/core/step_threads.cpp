#include "core/step_threads.h"

#include <algorithm>
#include <thread>

#include "core/slot_array.h"

namespace corvanta {

int StepThreads::DefaultCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores), 1, 8);
}

StepThreads::StepThreads(int count, ThreadUse use) : pool_(count), use_(use) {}

int StepThreads::Threshold(Formula f) {
  switch (f) {
    case Formula::E: return 12;
    case Formula::P: return 12;
    case Formula::SE: return 8;
    case Formula::SP: return 8;
    case Formula::Zero: break;  // nothing to share out: one thread is always faster
  }
  return MaxPondons + 1;
}

int StepThreads::ThreadsFor(int live, Formula f) const {
  if (use_ == ThreadUse::Always) return Count();
  return live >= Threshold(f) ? Count() : 1;
}

}  // namespace corvanta
