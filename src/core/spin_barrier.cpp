#include "core/spin_barrier.h"

#include <thread>

namespace corvanta {

void PauseBriefly(unsigned tries) {
  if (tries % 4096 == 0) {
    std::this_thread::yield();
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

void SpinBarrier::ArriveAndWait() {
  // Read before arriving: the round cannot end without this party.
  const unsigned round = round_.load(std::memory_order_relaxed);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == parties_) {
    arrived_.store(0, std::memory_order_relaxed);
    round_.store(round + 1, std::memory_order_release);
    return;
  }
  SpinUntil([&] { return round_.load(std::memory_order_acquire) != round; });
}

}  // namespace corvanta
