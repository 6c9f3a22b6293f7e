#pragma once
// A 32-bit word that threads can wait on until it leaves a value, without
// spinning: after a short spin a waiter sleeps in the kernel (a futex on
// Linux) and is woken by whoever changes the word. Wakes cost a system call
// only when someone sleeps.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace corvanta {

class WaitWord {
 public:
  explicit WaitWord(std::uint32_t value = 0) : value_(value) {}
  WaitWord(const WaitWord&) = delete;
  WaitWord& operator=(const WaitWord&) = delete;

  std::uint32_t Load() const { return value_.load(std::memory_order_acquire); }

  // Sets the word (or adds to it, giving the value before) and wakes every
  // thread that sleeps on it. What the caller wrote before is visible to a
  // waiter that sees the new value.
  void Store(std::uint32_t value);
  std::uint32_t Add(std::uint32_t n);
  // Sets the word without waking anyone: for a word nobody waits on yet,
  // or one whose sleepers someone else wakes with Wake.
  void Reset(std::uint32_t value) { value_.store(value, std::memory_order_seq_cst); }
  // Wakes every thread that sleeps on the word.
  void Wake() { WakeSleepers(); }

  // Returns the word's value once done(value) holds: spins for up to
  // `spin` (pause hints, the clock read now and then), then sleeps until
  // the word changes, and checks again. A zero spin sleeps at once.
  template <typename Done>
  std::uint32_t WaitUntil(Done done, std::chrono::nanoseconds spin) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point until{};
    for (unsigned k = 0;; ++k) {
      const std::uint32_t v = value_.load(std::memory_order_acquire);
      if (done(v)) return v;
      if (k % 16 == 0 && spin.count() > 0) {
        const Clock::time_point now = Clock::now();
        if (k == 0) until = now + spin;
        if (now >= until) spin = std::chrono::nanoseconds(0);
      }
      if (spin.count() > 0) {
        Pause();
      } else {
        Sleep(v);
      }
    }
  }

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

 private:
  // Sleeps while the word holds `seen` (or returns at once if it does not).
  void Sleep(std::uint32_t seen);
  void WakeSleepers();

  std::atomic<std::uint32_t> value_;
  std::atomic<std::uint32_t> sleepers_{0};
};

}  // namespace corvanta
