#pragma once
// A barrier for the threads of one step: a fixed number of parties each
// arrive and wait until all of them have arrived. The parties of a step reach
// it within microseconds of each other, so it spins rather than sleeps, and
// it yields the core now and then so that a party the system put off its
// core can come back and arrive.

#include <atomic>

namespace corvanta {

class SpinBarrier {
 public:
  explicit SpinBarrier(int parties) : parties_(parties) {}
  SpinBarrier(const SpinBarrier&) = delete;
  SpinBarrier& operator=(const SpinBarrier&) = delete;

  // Returns once every party has arrived. What each party wrote before it
  // arrived is visible to every party after it returns. The barrier can be
  // passed again and again by the same parties.
  void ArriveAndWait();

 private:
  const int parties_;
  std::atomic<int> arrived_{0};
  std::atomic<unsigned> round_{0};
};

// One wait of a spin loop: the processor's pause hint, and on every few
// thousandth try a yield of the core.
void PauseBriefly(unsigned tries);

// Spins until done() (a callable returning bool) holds.
template <typename Done>
void SpinUntil(Done done) {
  for (unsigned tries = 1; !done(); ++tries) PauseBriefly(tries);
}

}  // namespace corvanta
