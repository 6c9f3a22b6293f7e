#pragma once
// How many threads the next steps use, learnt from how the last ones went.
// Steps are timed in spells of a few milliseconds on one count; now and then
// a spell tries a neighbouring count, and the count that gave the shorter
// steps stays; trials that lose come less and less often (down to one in 16
// spells), those that win go on the same way. A spell in which the caller
// spent most of the time waiting for the others (their cores are taken by
// other programs) is followed at once by a trial of one thread fewer. The
// count never changes what a step computes, only how fast.

#include <cstdint>

namespace corvanta {

class ThreadCountTuner {
 public:
  // Counts from 1 to most; starts at `start` (1..most).
  ThreadCountTuner(int most, int start);

  int Count() const { return count_; }
  int Most() const { return most_; }

  // Starts afresh from `count` (when the work per step changed: another
  // number of live pondons or another formula).
  void Restart(int count);

  // One step on Count() threads took `nanoseconds`, of which the caller
  // waited `waited` for the other threads.
  void StepTook(std::int64_t nanoseconds, std::int64_t waited);

  // A spell lasts at least this many steps and this long.
  static constexpr int SpellSteps = 8;
  static constexpr std::int64_t SpellNanoseconds = 4'000'000;

 private:
  void EndSpell();
  void Begin(int count);

  int most_;
  int count_;
  int base_;           // the count that stays unless a trial beats it
  bool trial_ = false;  // this spell tries count_ against base_
  int nextDirection_ = -1;  // the next trial's direction from base_
  int spellsUntilTrial_ = 1;
  int trialInterval_ = 1;   // spells between trials: grows while trials lose
  double baseMean_ = 0;     // nanoseconds per step at base_, last measured
  // The spell under way.
  int steps_ = 0;
  std::int64_t nanoseconds_ = 0;
  std::int64_t waited_ = 0;
};

}  // namespace corvanta
