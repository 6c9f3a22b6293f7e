#include "core/thread_count_tuner.h"

#include <algorithm>

namespace corvanta {

namespace {

// A trial wins when its steps are this much shorter than the base's: less
// is the noise of a shared machine.
constexpr double TrialMargin = 0.04;
// At most this many spells between trials, so that a machine whose load
// changes is followed within a fraction of a second or so.
constexpr int LongestTrialInterval = 16;

}  // namespace

ThreadCountTuner::ThreadCountTuner(int most, int start)
    : most_(std::max(most, 1)), count_(std::clamp(start, 1, most_)), base_(count_) {}

void ThreadCountTuner::Restart(int count) {
  base_ = std::clamp(count, 1, most_);
  trial_ = false;
  trialInterval_ = 1;
  spellsUntilTrial_ = 1;
  nextDirection_ = -1;
  baseMean_ = 0;
  Begin(base_);
}

void ThreadCountTuner::Begin(int count) {
  count_ = count;
  steps_ = 0;
  nanoseconds_ = 0;
  waited_ = 0;
}

void ThreadCountTuner::StepTook(std::int64_t nanoseconds, std::int64_t waited) {
  ++steps_;
  nanoseconds_ += nanoseconds;
  waited_ += waited;
  if (steps_ >= SpellSteps && nanoseconds_ >= SpellNanoseconds) EndSpell();
}

void ThreadCountTuner::EndSpell() {
  const double mean = static_cast<double>(nanoseconds_) / steps_;
  // Waiting more than half of the time: the others do not get to run.
  const bool starved = count_ > 1 && 2 * waited_ > nanoseconds_;
  if (trial_) {
    trial_ = false;
    if (mean < baseMean_ * (1 - TrialMargin)) {
      // Won: the trial's count becomes the base, and the next trial goes on
      // the same way.
      nextDirection_ = count_ > base_ ? 1 : -1;
      base_ = count_;
      baseMean_ = mean;
      trialInterval_ = 1;
    } else {
      nextDirection_ = count_ > base_ ? -1 : 1;
      trialInterval_ = std::min(2 * trialInterval_, LongestTrialInterval);
    }
    spellsUntilTrial_ = trialInterval_;
    Begin(base_);
    return;
  }
  if (starved) {
    // The caller waited for most of the spell: try fewer threads at once.
    spellsUntilTrial_ = 1;
    nextDirection_ = -1;
  }
  baseMean_ = mean;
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
  Begin(next);
}

}  // namespace corvanta
