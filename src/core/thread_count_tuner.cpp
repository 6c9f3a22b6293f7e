#include "core/thread_count_tuner.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvanta {

namespace {

// A trial wins when its steps are this much shorter than the median of the
// count that stays: less is the noise of a shared machine.
constexpr double TrialMargin = 0.04;
// The count that stays moving this far from where its trials last lost
// means another load on the machine.
constexpr double LoadChange = 0.5;

}  // namespace

ThreadCountTuner::ThreadCountTuner(int most, int start)
    : most_(std::max(most, 1)), count_(std::clamp(start, 1, most_)), base_(count_) {
  Restart(start);
}

void ThreadCountTuner::Restart(int count) {
  base_ = std::clamp(count, 1, most_);
  trial_ = false;
  confirming_ = false;
  trialInterval_ = 1;
  // The first trial once the median has its spells: the first spells on
  // fresh threads may be slow.
  spellsUntilTrial_ = Remembered;
  nextDirection_ = -1;
  recentCount_ = 0;
  recentNext_ = 0;
  settled_ = 0;
  left_ = 0;
  Begin(base_);
}

void ThreadCountTuner::Begin(int count) {
  count_ = count;
  steps_ = 0;
  nanoseconds_ = 0;
  waited_ = 0;
}

void ThreadCountTuner::Remember(double mean) {
  recent_[recentNext_] = mean;
  recentNext_ = (recentNext_ + 1) % Remembered;
  recentCount_ = std::min(recentCount_ + 1, Remembered);
}

double ThreadCountTuner::BaseMedian() const {
  static_assert(Remembered == 3);
  const double a = recent_[0], b = recent_[1], c = recent_[2];
  switch (recentCount_) {
    case 0: return 0;
    case 1: return a;
    case 2: return (a + b) / 2;
    default: return std::max(std::min(a, b), std::min(std::max(a, b), c));
  }
}

void ThreadCountTuner::StepTook(std::int64_t nanoseconds, std::int64_t waited) {
  ++steps_;
  nanoseconds_ += nanoseconds;
  waited_ += waited;
  if (steps_ >= SpellSteps && nanoseconds_ >= SpellNanoseconds) EndSpell();
}

void ThreadCountTuner::EndSpell() {
  const double mean = static_cast<double>(nanoseconds_) / steps_;
  if (trial_) {
    EndTrial(mean);
    return;
  }
  Remember(mean);
  if (left_ > 0 && recentCount_ == Remembered) {
    // The count a trial won for has its own median now: unless that is
    // shorter too, the trial's two spells were the machine's noise, and the
    // count it left comes back at once, as after a trial that lost.
    const int back = std::exchange(left_, 0);
    if (BaseMedian() >= leftMedian_ * (1 - TrialMargin)) {
      nextDirection_ = back > base_ ? 1 : -1;
      base_ = back;
      recentCount_ = 0;
      recentNext_ = 0;
      Remember(leftMedian_);
      trialInterval_ = TrialBackOff;
      spellsUntilTrial_ = trialInterval_;
      settled_ = leftMedian_;
      Begin(base_);
      return;
    }
  }
  // Waiting more than half of the time: the others do not get to run.
  const bool starved = count_ > 1 && 2 * waited_ > nanoseconds_;
  if (starved) {
    // Try fewer threads at once.
    spellsUntilTrial_ = 1;
    nextDirection_ = -1;
  } else if (settled_ > 0 && std::abs(BaseMedian() - settled_) > LoadChange * settled_) {
    // Another load: what the trials found may no longer hold.
    trialInterval_ = 1;
    spellsUntilTrial_ = 1;
    settled_ = 0;
  }
  if (--spellsUntilTrial_ > 0) {
    Begin(base_);
    return;
  }
  int next = base_ + nextDirection_;
  if (next < 1 || next > most_) {
    nextDirection_ = -nextDirection_;
    next = base_ + nextDirection_;
  }
  if (next < 1 || next > most_) {  // a single count: nothing to try
    spellsUntilTrial_ = LongestTrialInterval;
    Begin(base_);
    return;
  }
  trial_ = true;
  confirming_ = false;
  Begin(next);
}

void ThreadCountTuner::EndTrial(double mean) {
  const double median = BaseMedian();
  const int tried = count_;
  if (mean < median * (1 - TrialMargin)) {
    if (!confirming_) {
      // Once may be the machine's noise: the same count once more.
      confirming_ = true;
      Begin(tried);
      return;
    }
    // Won twice running: the tried count stays, and the next trial goes on
    // the same way.
    nextDirection_ = tried > base_ ? 1 : -1;
    left_ = base_;
    leftMedian_ = median;
    base_ = tried;
    recentCount_ = 0;
    recentNext_ = 0;
    Remember(mean);
    trialInterval_ = 1;
    settled_ = 0;
  } else {
    nextDirection_ = tried > base_ ? -1 : 1;
    trialInterval_ = std::min(TrialBackOff * trialInterval_, LongestTrialInterval);
    settled_ = median;
  }
  trial_ = false;
  confirming_ = false;
  spellsUntilTrial_ = trialInterval_;
  Begin(base_);
}

}  // namespace corvanta
