#include "step_threads_lease.h"

#include <map>
#include <mutex>
#include <vector>

namespace corvanta::python {

namespace {

std::mutex shelfMutex;
// Idle pools by what was asked for (a count, or 0 for the adapting
// default); never freed (they live as long as the process).
std::map<int, std::vector<std::unique_ptr<StepThreads>>>* shelf =
    new std::map<int, std::vector<std::unique_ptr<StepThreads>>>;

}  // namespace

StepThreadsLease::StepThreadsLease(int threads) : asked_(threads > 0 ? threads : 0) {
  {
    std::lock_guard<std::mutex> lock(shelfMutex);
    auto& idle = (*shelf)[asked_];
    if (!idle.empty()) {
      threads_ = std::move(idle.back());
      idle.pop_back();
    }
  }
  // As the runner's --threads: N fixes N, auto adapts from the default.
  if (!threads_)
    threads_ = asked_ > 0 ? std::make_unique<StepThreads>(asked_, false)
                          : std::make_unique<StepThreads>(StepThreads::DefaultCount(), true);
}

StepThreadsLease::~StepThreadsLease() {
  std::lock_guard<std::mutex> lock(shelfMutex);
  (*shelf)[asked_].push_back(std::move(threads_));
}

}  // namespace corvanta::python
