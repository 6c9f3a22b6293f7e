#pragma once
// The program's step in double precision: semi-implicit Euler for every
// live slot (velocity first, v + a·dt, then the position from the new
// velocity, x + v·dt; slots 1 to 5 along x only), then the annihilation of
// close pairs where it is on, as the 80-bit step does (time_step.h).

#include <cstdint>

#include "core/double_path/double_world.h"
#include "core/formula.h"
#include "core/world_state.h"

namespace corvanta {

// One step of d on the vector law. An ArithmeticError (the law's, the
// advance's or the annihilation's, with the message and pair the 80-bit step
// gives for the same failure) leaves d exactly as it was before the step.
void DoubleStep(DoubleWorld& d, Formula f);

// The same step, straightforwardly: the law slot by slot and pair by pair
// (DoubleAccel), the advance axis by axis checking each result. The same
// bits and the same errors as DoubleStep.
void DoubleStepReference(DoubleWorld& d, Formula f);

// Annihilation of close pairs of opposite slot parity and equal A and B,
// with the scan and the errors of Annihilate (time_step.h), in double.
void AnnihilateDouble(DoubleWorld& d);

// One double step of w, the world converted to double and back (exactly,
// for a world a double step left), as one step of a run: the window's, the
// runner's or the Python package's, stepping the 80-bit world they hold.
// Throws DoubleTargetError, DoubleRangeError (before anything changes), or
// the step's ArithmeticError with w as it was. StepCount is the caller's.
void AdvanceStepDouble(WorldState& w, Formula f);

// `steps` double steps of w: w converted to double (ToDoubleWorld, which
// refuses a world double cannot hold; RequireDoubleTarget first), stepped,
// and converted back. An ArithmeticError ends the call with w as after the
// last step that went through (the steps before kept, StepCount and
// SimulatedTime counted for them) and goes on. On success StepCount and
// SimulatedTime count every step. Returns the steps made.
std::int64_t AdvanceStepsDouble(WorldState& w, Formula f, std::int64_t steps);

}  // namespace corvanta
