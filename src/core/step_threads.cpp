#include "core/step_threads.h"

#include <algorithm>
#include <thread>

#include "core/slot_array.h"

namespace corvanta {

int StepThreads::DefaultCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores), 1, 8);
}

StepThreads::StepThreads(int count) : pool_(count) {}

void StepThreads::UseThreads(int n) { forced_ = std::clamp(n, 0, Count()); }

namespace {

// One thread's time per pair of live pondons, in microseconds, at 48 live.
double PairMicroseconds(Formula f) {
  switch (f) {
    case Formula::E: return 0.098;
    case Formula::P: return 0.13;
    case Formula::SE: return 0.35;
    case Formula::SP: return 0.38;
    case Formula::Zero: break;  // no calls: nothing worth handing out
  }
  return 0;
}

// What handing a step out to threads costs, in microseconds.
constexpr double HandOutMicroseconds = 7.5;

}  // namespace

int StepThreads::Threshold(Formula f, int threads) {
  if (threads < 2) return MaxPondons + 1;
  const double saved = PairMicroseconds(f) * (threads - 1) / threads;
  for (int live = 2; live <= MaxPondons; ++live) {
    if (saved * (live * (live - 1) / 2) >= HandOutMicroseconds) return live;
  }
  return MaxPondons + 1;
}

int StepThreads::ThreadsFor(int live, Formula f) const {
  if (forced_ > 0) return forced_;
  return live >= Threshold(f, Count()) ? Count() : 1;
}

}  // namespace corvanta
