#pragma once
// The law's accelerations of all live slots at once, at positions of the
// caller's choosing: what every integrator asks for between its moves.

#include "core/formula.h"
#include "core/real.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta {

class StepThreads;

// Positions to evaluate the law at, by slot number (the world's own PosX..PosZ
// or an integrator's stage).
struct SlotPositions {
  const SlotArray<Real>& X;
  const SlotArray<Real>& Y;
  const SlotArray<Real>& Z;
};

// An acceleration by slot number; y and z are 0 for a slot that moves along
// x only.
struct Accelerations {
  SlotArray<Real> X, Y, Z;
};

// The acceleration of every live slot of w (its parameters and Present) with
// the live slots at `at`: the fast evaluation on the threads (or this thread
// where threads is null), and where it notices a failure, the straightforward
// one, which throws the law's own ArithmeticError (a non-finite acceleration
// without a raised flag throws as CheckFinite does). Entries of dead slots
// are 0. w is not changed.
void ComputeAccelerations(const WorldState& w, const SlotPositions& at, Formula f, StepThreads* threads,
                          Accelerations& out);

// The straightforward evaluation through Accel(), axis by axis, with the
// same errors: what the fast one must equal bit for bit.
void AccelerationsReference(const WorldState& w, const SlotPositions& at, Formula f, Accelerations& out);

}  // namespace corvanta
