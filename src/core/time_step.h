#pragma once
// One time step of the simulation: semi-implicit Euler for every live slot
// (slots 1 to 5 along x only), the copy into the drawing arrays, and the
// annihilation of close pairs when it is switched on.

#include "core/formula.h"
#include "core/world_state.h"

namespace corvanta {

// The step both programs run. On an ArithmeticError the step is abandoned:
// positions and velocities stay those of the last completed step and the
// next-step arrays are set back equal to them before the error leaves.
void AdvanceStep(WorldState& w, Formula f);

// The straightforward evaluation, axis by axis through Accel(); the fast
// step must give the same bits.
void AdvanceStepReference(WorldState& w, Formula f);

// Annihilation of close pairs of opposite slot parity and equal A and B.
void Annihilate(WorldState& w);

}  // namespace corvanta
