#pragma once
// Whether a run retraces its steps: run forward N steps, reverse every
// velocity, run N steps again, and a time-reversible integrator brings the
// pondons back where they started, to the rounding. The check remembers the
// positions the run started from and the step of the reversal, and N steps
// after it says how far the positions are from the start.

#include <cstdint>
#include <optional>

#include "core/real.h"
#include "core/world_state.h"

namespace corvanta {

struct ReturnDistance {
  std::int64_t Steps = 0;  // N: the steps before the reversal, and after it
  Real Largest = 0;        // the largest |x - x0|, |y - y0|, |z - z0| over the live slots
  Real Relative = 0;       // Largest over the largest |x0|, |y0|, |z0| (NaN where that is 0)
};

// The distance of now's positions from start's, over the slots live in now
// (a slot not live in start counts its start position as 0).
ReturnDistance DistanceFrom(const WorldState& start, const WorldState& now);

class ReturnCheck {
 public:
  // The velocities of w are being reversed now; start is the world its run
  // began from (its StepCount numbers the run's first step). A reversal at
  // the start itself (N = 0) waits for nothing.
  void Reversed(const WorldState& start, const WorldState& w);
  // After a step of w: the distance from the start once w is N steps past
  // the reversal (then the check is done); nothing before. A world counted
  // back before the reversal (a rewind) ends the check.
  std::optional<ReturnDistance> AfterStep(const WorldState& w);
  bool Waiting() const { return waiting_; }
  void Cancel() { waiting_ = false; }

 private:
  bool waiting_ = false;
  WorldState start_;
  std::int64_t reversedAt_ = 0, steps_ = 0;
};

}  // namespace corvanta
