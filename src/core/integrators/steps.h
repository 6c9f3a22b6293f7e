#pragma once
// The integrators' steps, one file each, for the Stepper, on either law of
// phase.h (Law in 80 bits, DoubleLaw in double). Each moves a phase from the
// world's current positions and velocities; `a` holds the accelerations at
// the phase's positions on entry and at its new positions on return (what
// the next step starts with).

#include <cstdint>

#include "core/formula.h"
#include "core/integrators/phase.h"
#include "core/side_work.h"
#include "core/world_state.h"

namespace corvanta {

// The program's own step on the world itself (not a phase): see euler.cpp.
void EulerStep(WorldState& w, Formula f, StepThreads* threads, SideWork side);

// Kick half, drift, evaluate, kick half: one leapfrog step of size h.
template <typename L>
void LeapfrogStep(const L& law, typename L::Moves& p, typename L::Rates& a, typename L::Number h);

// Three leapfrog steps of Yoshida's weights w1, w0, w1 times h.
template <typename L>
void Yoshida4Step(const L& law, typename L::Moves& p, typename L::Rates& a, typename L::Number h);

// adaptive: tries steps from `size` down until one meets the tolerance, and
// takes it. size in: the first try (|size| at most |largest|, and at most
// `longest`); out: the size proposed for the next step (at most |largest|).
// Returns the size of the step taken; adds the tries it rejected to
// rejected.
template <typename L>
typename L::Number AdaptiveStep(const L& law, typename L::Moves& p, typename L::Rates& a,
                                typename L::Number& size, typename L::Number largest, Real longest, Real tolerance,
                                std::int64_t& rejected);

}  // namespace corvanta
