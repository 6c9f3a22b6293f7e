#pragma once
// The second half of every step, whichever integrator made the first: the
// next-step arrays become the current and drawing arrays, then close pairs
// annihilate where annihilation is on. And the way back when a step fails.

#include "core/world_state.h"

namespace corvanta {

// Copies the next-step arrays of every live slot into the current and
// drawing arrays (y and z only for slots that move along them), then
// annihilates when AnnOn is set. An error of the annihilation puts the
// current and drawing arrays back, sets the next-step arrays equal to them
// and goes on.
void CommitNextStep(WorldState& w);

// Sets NewX..NewW of every live slot equal to PosX..VelW again.
void RestoreNextStepArrays(WorldState& w);

}  // namespace corvanta
