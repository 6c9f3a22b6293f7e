#pragma once
// One counted step of a run, as the window's run, Step (F10) and a replay
// make it: the step itself, then the count. The world's StepCount is the
// one count of the steps: every run reads it before each step and writes it
// after, so a command between two steps that sets it (New, Open, a restore)
// sets the number of the next step too.

#include <cstdint>

#include "core/formula.h"
#include "core/side_work.h"
#include "core/world_state.h"

namespace corvanta {

class StepThreads;
class Stepper;

// AdvanceStep (on the threads, or on this thread without them), then
// CountStep. A step that fails counts nothing and throws its error. side is
// done once before the step changes w (on the threads, in time this thread
// would wait for the others); what it throws fails the step.
void RunOneStep(WorldState& w, Formula f, StepThreads* threads, SideWork side = {});

// The step of the integrator the stepper holds (under euler the step above,
// the same bits), then CountStep with the size it took: dt, or adaptive's
// accepted step size.
void RunOneStep(WorldState& w, Formula f, StepThreads* threads, Stepper& stepper, SideWork side = {});

// StepCount one more (a 32-bit count that wraps as the machine's does) and
// the step's size (dt, or the one the integrator took) added to SimulatedTime.
void CountStep(WorldState& w, Real stepDt);

// StepCount and SimulatedTime back to 0 (New, Open).
void ResetStepCount(WorldState& w);

}  // namespace corvanta
