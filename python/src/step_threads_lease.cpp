#include "step_threads_lease.h"

#include <map>
#include <mutex>
#include <vector>

namespace corvanta::python {

namespace {

std::mutex shelfMutex;
// Idle pools by their size; never freed (they live as long as the process).
std::map<int, std::vector<std::unique_ptr<StepThreads>>>* shelf =
    new std::map<int, std::vector<std::unique_ptr<StepThreads>>>;

int SizeFor(int threads) { return threads > 0 ? threads : StepThreads::DefaultCount(); }

}  // namespace

StepThreadsLease::StepThreadsLease(int threads) {
  const int size = SizeFor(threads);
  {
    std::lock_guard<std::mutex> lock(shelfMutex);
    auto& idle = (*shelf)[size];
    if (!idle.empty()) {
      threads_ = std::move(idle.back());
      idle.pop_back();
    }
  }
  if (!threads_) threads_ = std::make_unique<StepThreads>(size);
}

StepThreadsLease::~StepThreadsLease() {
  std::lock_guard<std::mutex> lock(shelfMutex);
  (*shelf)[threads_->Count()].push_back(std::move(threads_));
}

}  // namespace corvanta::python
