#include "core/spin_barrier.h"

#include <thread>

namespace corvanta {

namespace {

// About 45 microseconds of pauses on the development machine: longer than
// the threads of a step wait for each other when each has a core.
constexpr unsigned PausesBeforeYielding = 2048;

}  // namespace

void PauseBriefly(unsigned tries) {
  if (tries > PausesBeforeYielding) {
    std::this_thread::yield();
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

void SpinBarrier::ArriveAndWait(int party) {
  std::atomic<unsigned>& mine = arrivals_[party].Round;
  // Only this party writes its own line, so it reads back its own count.
  const unsigned round = mine.load(std::memory_order_relaxed) + 1;
  if (party != 0) {
    mine.store(round, std::memory_order_release);
    SpinUntil([&] { return released_.load(std::memory_order_acquire) == round; });
    return;
  }
  mine.store(round, std::memory_order_relaxed);
  for (int p = 1; p < parties_; ++p) {
    const std::atomic<unsigned>& theirs = arrivals_[p].Round;
    SpinUntil([&] { return theirs.load(std::memory_order_acquire) == round; });
  }
  released_.store(round, std::memory_order_release);
}

}  // namespace corvanta
