/*
 * Measures how far a world lies from a start, and picks the step after a reversal at which to do
 * so. Reversed copies the start and the step counts; AfterStep, called as the run goes on, answers
 * once and then stops waiting.
 */
#include "core/return_check.h"

#include <cmath>
#include <limits>

#include "core/arithmetic_check.h"
#include "core/live_pondons.h"

namespace corvanta {

ReturnDistance DistanceFrom(const WorldState& start, const WorldState& now) {
  ExceptionFlagKeeper keep;  // a figure for the status bar, not the simulation's arithmetic
  ReturnDistance d;
  Real most = 0;
  for (const int i : LivePondons(now)) {
    const bool was = start.Present[i] != 0;
    const Real x0 = was ? start.PosX[i] : 0, y0 = was ? start.PosY[i] : 0, z0 = was ? start.PosZ[i] : 0;
    d.Largest = std::fmax(d.Largest, std::fmax(std::fabs(now.PosX[i] - x0),
                                               std::fmax(std::fabs(now.PosY[i] - y0), std::fabs(now.PosZ[i] - z0))));
    // The scale comes from the same live slots as Largest, so a pondon gone by now counts in
    // neither.
    most = std::fmax(most, std::fmax(std::fabs(x0), std::fmax(std::fabs(y0), std::fabs(z0))));
  }
  d.Relative = most > 0 ? d.Largest / most : std::numeric_limits<Real>::quiet_NaN();
  return d;
}

void ReturnCheck::Reversed(const WorldState& start, const WorldState& w) {
  start_ = start;
  reversedAt_ = w.StepCount;
  steps_ = reversedAt_ - start.StepCount;
  waiting_ = steps_ > 0;
}

std::optional<ReturnDistance> ReturnCheck::AfterStep(const WorldState& w) {
  if (!waiting_) return std::nullopt;
  if (w.StepCount < reversedAt_) {
    waiting_ = false;
    return std::nullopt;
  }
  // With a start at step 100 and the reversal at 350, steps_ is 250 and the answer comes at step
  // 600.
  if (w.StepCount - reversedAt_ < steps_) return std::nullopt;
  waiting_ = false;
  ReturnDistance d = DistanceFrom(start_, w);
  d.Steps = steps_;
  return d;
}

}  // namespace corvanta
