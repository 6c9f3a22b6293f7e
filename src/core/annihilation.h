#pragma once
// Annihilation of close pairs, after a whole step.

#include "core/world_state.h"

namespace corvanta {

// Annihilation of close pairs of opposite slot parity and equal A and B.
// A difference of positions that overflows (or is no number) throws
// ArithmeticError naming the pair, as a term of the law does, and then no
// flag has changed.
void Annihilate(WorldState& w);

}  // namespace corvanta
