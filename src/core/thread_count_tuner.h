#pragma once
// How many threads the next steps use, learnt from how the last ones went.
// Steps are timed in spells of a few milliseconds on one count; now and then
// a spell tries a neighbouring count against the median of the count's last
// spells, and a trial that wins twice running makes its count the one that
// stays, unless the count's own median, once it has one, is no shorter (the
// count left then comes back). While trials lose they come less and less
// often (one spell in 8, 64, then 128); when the steps of the count that
// stays get markedly faster or slower (the machine's load changed), they
// start again at the next spell. A spell in which the caller spent most of
// the time waiting for the others (their cores are taken by other programs)
// is followed at once by a trial of one thread fewer. The count never
// changes what a step computes, only how fast.

#include <cstdint>

namespace corvanta {

class ThreadCountTuner {
 public:
  // Counts from 1 to most; starts at `start` (1..most).
  ThreadCountTuner(int most, int start);

  int Count() const { return count_; }
  int Most() const { return most_; }
  // Whether the spell under way tries a count other than the one that stays.
  bool Trying() const { return trial_; }

  // Starts afresh from `count` (when the work per step changed: another
  // number of live pondons or another formula).
  void Restart(int count);

  // One step on Count() threads took `nanoseconds`, of which the caller
  // waited `waited` for the other threads.
  void StepTook(std::int64_t nanoseconds, std::int64_t waited);

  // A spell lasts at least this many steps and this long, a trial's too: a
  // spell shorter than the system's time slice (a few milliseconds) often
  // sees no other program take a core while the spells it is compared with
  // do, and a trial of a slower count wins.
  static constexpr int SpellSteps = 8;
  static constexpr std::int64_t SpellNanoseconds = 4'000'000;
  // A trial that loses makes the spells until the next one this many times
  // as many, up to LongestTrialInterval: after both neighbours of a count
  // have lost once, trials are rare, so that a quiet machine's run pays
  // little for them.
  static constexpr int TrialBackOff = 8;
  static constexpr int LongestTrialInterval = 128;
  // The count that stays is judged by the median of its last this many
  // spells.
  static constexpr int Remembered = 3;

 private:
  void EndSpell();
  void EndTrial(double mean);
  void Begin(int count);
  // The median of the remembered spells of base_ (0 when there are none).
  double BaseMedian() const;
  void Remember(double mean);

  int most_;
  int count_;
  int base_;                // the count that stays unless a trial beats it
  bool trial_ = false;      // this spell tries count_ against base_
  bool confirming_ = false;  // the trial won once and runs a second spell
  int nextDirection_ = -1;  // the next trial's direction from base_
  int spellsUntilTrial_ = 1;
  int trialInterval_ = 1;   // spells between trials: grows while trials lose
  // Nanoseconds per step of base_'s last spells, the newest at
  // recent_[(recentNext_ + Remembered - 1) % Remembered].
  double recent_[Remembered] = {};
  int recentCount_ = 0;
  int recentNext_ = 0;
  // The median when the last trial lost: steps that move far from it mean
  // another load, and the trials start again often.
  double settled_ = 0;
  // The count that a trial's win left, and its median then, until the
  // trial's count has spells enough for a median of its own; 0 for none.
  int left_ = 0;
  double leftMedian_ = 0;
  // The spell under way.
  int steps_ = 0;
  std::int64_t nanoseconds_ = 0;
  std::int64_t waited_ = 0;
};

}  // namespace corvanta
