#pragma once
// The quantities a run is watched by, measured on a world between two
// steps. Every pondon counts with mass 1.
//
// The energy is kept only under E and P, where the law's acceleration of i
// by j is the gradient of the potential the editor shows with j's own A and
// B (Ve = A(1 - e^(-B/r)), Vp = A(1 - r^(B/r))): under P the acceleration
// is -grad Vp, so the energy is sum 1/2 v^2 + 1/2 sum over ordered pairs
// (i, j) of Vp_j(r_ij); under E it is +grad Ve, so the pairs count with
// -Ve_j. It is conserved, up to the integrator's error, only where every
// pair's forces are equal and opposite (every live pondon with the same A
// and B; see ConservedBy). Under SE
// and SP the law divides d by r^2, so no potential of the editor is its
// own: no energy there, nor under zero acceleration.

#include <limits>

#include "core/formula.h"
#include "core/real.h"
#include "core/world_state.h"

namespace corvanta {

class WorkerPool;

struct RunQuantities {
  // Measured from the positions and velocities alone (cheap: one pass).
  Real Spread = 0;           // root mean square distance from the live pondons' centroid
  Real VelocitySquares = 0;  // sum of v² + u² + w² over the live slots
  Real MomentumX = 0, MomentumY = 0, MomentumZ = 0;  // sum of the velocities
  Real Momentum = 0;         // |sum v|
  Real AngularMomentum = 0;  // |sum r × v| about the origin
  Real AngularMomentumX = 0, AngularMomentumY = 0, AngularMomentumZ = 0;  // sum r × v
  // Measured over every pair.
  Real SmallestDistance = 0;  // the smallest distance of two live pondons (0 with fewer than 2)
  Real Energy = 0;            // NaN where the formula has no energy (HasEnergy)
  // How far the run has drifted from its start (MeasureDrift); NaN until
  // measured against one.
  Real EnergyError = std::numeric_limits<Real>::quiet_NaN();            // |E - E0| / |E0|
  Real MomentumChange = std::numeric_limits<Real>::quiet_NaN();         // |sum v - (sum v)0|
  Real AngularMomentumChange = std::numeric_limits<Real>::quiet_NaN();  // |sum r×v - (sum r×v)0|
};

// What the law keeps constant in w, up to the integrator's error: the energy
// where every live pondon has the same A and B (the pair term uses the other
// pondon's parameters, so only then are a pair's forces equal and opposite);
// the momentum and the angular momentum where, besides, no slot 1 to 5 is
// live (those move along x only). An empty world keeps both.
struct Conservation {
  bool Energy = true;
  bool Momentum = true;  // sum v and sum r × v
};
Conservation ConservedBy(const WorldState& w);

// Whether the formula's law has an energy (E and P).
constexpr bool HasEnergy(Formula f) { return f == Formula::E || f == Formula::P; }

// The one-pass quantities of q (the rest of q untouched).
void MeasureMotion(const WorldState& w, RunQuantities& q);
// The pair quantities of q: SmallestDistance and Energy.
void MeasurePairs(const WorldState& w, Formula f, RunQuantities& q);
// The drift of q from start (both measured, the energy under the same
// formula): EnergyError (NaN where either energy is NaN or E0 is 0),
// MomentumChange, AngularMomentumChange.
void MeasureDrift(const RunQuantities& start, RunQuantities& q);
// All of them. None raises a floating-point flag that the step's check
// could see; a quantity that overflows is an infinity or a NaN.
RunQuantities MeasureRun(const WorldState& w, Formula f);

// The energy as above, alone.
Real RunEnergy(const WorldState& w, Formula f);
// The same bits, its pair values (the exponentials or powers, nearly all of
// its time) worked out on `threads` of pool's threads, the caller's among
// them, and added up on the caller's in the one order. A job of the pool:
// not to be called from inside another (a step's side work).
Real RunEnergy(const WorldState& w, Formula f, WorkerPool& pool, int threads);

}  // namespace corvanta
