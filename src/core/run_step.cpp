#include "core/run_step.h"

#include "core/arithmetic_check.h"
#include "core/integrators/stepper.h"
#include "core/time_step.h"

namespace corvanta {

void RunOneStep(WorldState& w, Formula f, StepThreads* threads, SideWork side) {
  const Real dt = w.TimeStep;  // the step reads it, and nothing in it changes it
  if (threads != nullptr)
    AdvanceStep(w, f, *threads, side);
  else
    AdvanceStep(w, f, side);
  CountStep(w, dt);
}

void RunOneStep(WorldState& w, Formula f, StepThreads* threads, Stepper& stepper, SideWork side) {
  CountStep(w, stepper.Step(w, f, threads, side));
}

void CountStep(WorldState& w, Real stepDt) {
  w.StepCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.StepCount) + 1U);
  ExceptionFlagKeeper keep;  // a sum for the status bar, not the simulation's arithmetic
  w.SimulatedTime += stepDt;
}

void ResetStepCount(WorldState& w) {
  w.StepCount = 0;
  w.SimulatedTime = 0;
}

}  // namespace corvanta
