#pragma once
// The integrators' steps, one file each, for the Stepper. Each moves a phase
// from the world's current positions and velocities; `a` holds the
// accelerations at the phase's positions on entry and at its new positions on
// return (what the next step starts with).

#include <cstdint>

#include "core/accelerations.h"
#include "core/formula.h"
#include "core/integrators/phase.h"
#include "core/side_work.h"
#include "core/world_state.h"

namespace corvanta {

class StepThreads;

// The law as an integrator asks for it: the world's parameters and live
// slots, the formula and the threads.
struct Law {
  const WorldState& World;
  Formula F;
  StepThreads* Threads;
  void AccelerationsAt(const Phase& p, Accelerations& out) const {
    ComputeAccelerations(World, p.Positions(), F, Threads, out);
  }
};

// The program's own step on the world itself (not a phase): see euler.cpp.
void EulerStep(WorldState& w, Formula f, StepThreads* threads, SideWork side);

// Kick half, drift, evaluate, kick half: one leapfrog step of size h.
void LeapfrogStep(const Law& law, Phase& p, Accelerations& a, Real h);

// Three leapfrog steps of Yoshida's weights w1, w0, w1 times h.
void Yoshida4Step(const Law& law, Phase& p, Accelerations& a, Real h);

// adaptive: tries steps from `size` down until one meets the tolerance, and
// takes it. size in: the first try (|size| at most |largest|, and at most
// `longest`); out: the size proposed for the next step (at most |largest|).
// Returns the size of the step taken; adds the tries it rejected to
// rejected.
Real AdaptiveStep(const Law& law, Phase& p, Accelerations& a, Real& size, Real largest, Real longest,
                  Real tolerance, std::int64_t& rejected);

}  // namespace corvanta
