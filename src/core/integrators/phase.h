#pragma once
// The live slots' positions and velocities as an integrator moves them
// between law evaluations, and the two moves every integrator is made of.
// A slot that moves along x only keeps its y, z and their velocities.

#include "core/accelerations.h"
#include "core/real.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta {

struct Phase {
  SlotArray<Real> X, Y, Z;  // position
  SlotArray<Real> V, U, W;  // velocity along x, y, z

  // The world's current positions and velocities (PosX..VelW).
  static Phase Of(const WorldState& w);
  SlotPositions Positions() const { return {X, Y, Z}; }
  // Writes the live slots' values into the world's next-step arrays
  // (NewX..NewW), as a step's first half does.
  void IntoNextStep(WorldState& w) const;
};

// v = v + a·h for every live slot and axis it moves along; throws
// ArithmeticError for a raised flag or a velocity that is not finite.
void Kick(const WorldState& w, Phase& p, const Accelerations& a, Real h);

// x = x + v·h, with the same checks for the positions.
void Drift(const WorldState& w, Phase& p, Real h);

}  // namespace corvanta
