#pragma once
// The live slots' positions and velocities as an integrator moves them
// between law evaluations, the laws an integrator asks (the program's 80-bit
// law, or the double-precision one), and the two moves every integrator is
// made of. A slot that moves along x only keeps its y, z and their
// velocities.

#include "core/accelerations.h"
#include "core/double_path/double_law.h"
#include "core/double_path/double_world.h"
#include "core/formula.h"
#include "core/live_pondons.h"
#include "core/real.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta {

class StepThreads;

template <typename T>
struct PhaseOf {
  SlotArray<T> X, Y, Z;  // position
  SlotArray<T> V, U, W;  // velocity along x, y, z
};
using Phase = PhaseOf<Real>;

// The program's law in 80 bits: the world's parameters and live slots, the
// formula and the threads.
struct Law {
  using Number = Real;
  using Moves = Phase;
  using Rates = Accelerations;
  const WorldState& World;
  Formula F;
  StepThreads* Threads;
  LivePondons Live() const { return LivePondons(World); }
  void AccelerationsAt(const Phase& p, Accelerations& out) const {
    ComputeAccelerations(World, {p.X, p.Y, p.Z}, F, Threads, out);
  }
};

// The same law in double precision (double_path/), on one thread.
struct DoubleLaw {
  using Number = double;
  using Moves = PhaseOf<double>;
  using Rates = DoubleAccelerations;
  const DoubleWorld& World;
  Formula F;
  LivePondons Live() const { return LivePondons(World.Present, World.PondonCount); }
  void AccelerationsAt(const Moves& p, DoubleAccelerations& out) const {
    ComputeDoubleAccelerations(World, {p.X, p.Y, p.Z}, F, out);
  }
};

// The world's current positions and velocities (PosX..VelW).
Phase PhaseOfWorld(const WorldState& w);
// Writes the live slots' values into the world's next-step arrays
// (NewX..NewW), as a step's first half does.
void IntoNextStep(const Phase& p, WorldState& w);

// v = v + a·h for every live slot and axis it moves along; throws
// ArithmeticError for a raised flag or a velocity that is not finite.
template <typename L>
void Kick(const L& law, typename L::Moves& p, const typename L::Rates& a, typename L::Number h);

// x = x + v·h, with the same checks for the positions.
template <typename L>
void Drift(const L& law, typename L::Moves& p, typename L::Number h);

}  // namespace corvanta
