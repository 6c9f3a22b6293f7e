#pragma once
// The fast evaluation of one step's motion. It gives the same bits as the
// axis-by-axis evaluation through Accel(): the distance and every
// transcendental factor of a pair are computed once per step (the ones that
// depend on the other slot's A and B once per ordered pair), and each slot's
// sum still adds its terms in ascending slot order with the law's order of
// operations.

#include "core/formula.h"
#include "core/world_state.h"

namespace corvanta {

// The first half of a step (see ComputeNextStepReference): adds acceleration
// times dt to NewV..NewW of every live slot, then the new velocity times dt
// to NewX..NewZ (slots 1 to 5 along x only). Writes nothing else.
//
// Returns false, with the world exactly as it was, when the arithmetic went
// wrong anywhere (a raised division-by-zero, invalid or overflow flag, or a
// non-finite acceleration, velocity or position): the caller then runs the
// straightforward first half, which raises the error the law raises first.
// Allocates nothing.
bool TryComputeNextFast(WorldState& w, Formula f);

}  // namespace corvanta
