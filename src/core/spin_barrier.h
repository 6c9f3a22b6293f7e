#pragma once
// A barrier for the threads of one step: a fixed number of parties, numbered
// 0 to parties - 1, each arrive and wait until all of them have arrived. The
// parties of a step reach it within microseconds of each other, so it spins
// rather than sleeps. Each party announces its arrival in a cache line of its
// own and party 0 gathers them, so that no line is fought over: on machines
// where a line takes a few hundred nanoseconds from core to core, a shared
// counter would make the parties queue up.

#include <atomic>

namespace corvanta {

class SpinBarrier {
 public:
  static constexpr int MaxParties = 64;

  // parties is in 1..MaxParties.
  explicit SpinBarrier(int parties) : parties_(parties) {}
  SpinBarrier(const SpinBarrier&) = delete;
  SpinBarrier& operator=(const SpinBarrier&) = delete;

  // Called by party `party` (in 0..parties - 1); returns once every party has
  // arrived. What each party wrote before it arrived is visible to every
  // party after it returns. The barrier can be passed again and again.
  void ArriveAndWait(int party);

 private:
  struct alignas(64) Arrival {
    std::atomic<unsigned> Round{0};  // the rounds this party has arrived at
  };

  const int parties_;
  Arrival arrivals_[MaxParties];
  alignas(64) std::atomic<unsigned> released_{0};  // the rounds party 0 has let through
};

// One wait of a spin loop: the processor's pause hint for the first some
// tens of microseconds, then a yield of the core each time, so that when
// the machine has more busy threads than cores the thread being waited for
// gets to run.
void PauseBriefly(unsigned tries);

// Spins until done() (a callable returning bool) holds.
template <typename Done>
void SpinUntil(Done done) {
  for (unsigned tries = 1; !done(); ++tries) PauseBriefly(tries);
}

}  // namespace corvanta
