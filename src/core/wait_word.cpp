#include "core/wait_word.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace corvanta {

// A sleeper first counts itself, then sleeps only while the word still holds
// what it saw (the kernel checks that and sleeps in one step); a writer first
// changes the word, then looks for sleepers. Both sides are sequentially
// consistent, so either the writer sees the sleeper or the sleeper sees the
// new value: no wake is lost.
void WaitWord::Sleep(std::uint32_t seen) {
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  if (value_.load(std::memory_order_seq_cst) == seen) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&value_), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
#else
    value_.wait(seen, std::memory_order_seq_cst);
#endif
  }
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

void WaitWord::WakeSleepers() {
  if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&value_), FUTEX_WAKE_PRIVATE, 0x7fffffff, nullptr,
          nullptr, 0);
#else
  value_.notify_all();
#endif
}

void WaitWord::Store(std::uint32_t value) {
  value_.store(value, std::memory_order_seq_cst);
  WakeSleepers();
}

std::uint32_t WaitWord::Add(std::uint32_t n) {
  const std::uint32_t before = value_.fetch_add(n, std::memory_order_seq_cst);
  WakeSleepers();
  return before;
}

}  // namespace corvanta
