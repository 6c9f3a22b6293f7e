/*
 * Carries positions and velocities from the world to a phase and back, and moves the phase in
 * between. Kick and Drift are one scaled addition on different arrays, and the world's current
 * arrays are not written here.
 */
#include "core/integrators/phase.h"

#include "core/arithmetic_check.h"

namespace corvanta {

Phase PhaseOfWorld(const WorldState& w) { return {w.PosX, w.PosY, w.PosZ, w.VelV, w.VelU, w.VelW}; }

void IntoNextStep(const Phase& p, WorldState& w) {
  for (const int i : LivePondons(w)) {
    w.NewX[i] = p.X[i];
    w.NewV[i] = p.V[i];
    // The next-step y and z values of a slot that moves along x only stay as they are.
    if (!MovesAlongYZ(i)) continue;
    w.NewY[i] = p.Y[i];
    w.NewZ[i] = p.Z[i];
    w.NewU[i] = p.U[i];
    w.NewW[i] = p.W[i];
  }
}

namespace {

// to = to + by·h on every axis a live slot moves along, then the checks.
template <typename L, typename T>
void AddScaled(const L& law, SlotArray<T>& toX, SlotArray<T>& toY, SlotArray<T>& toZ, const SlotArray<T>& byX,
               const SlotArray<T>& byY, const SlotArray<T>& byZ, T h) {
  // Flags left by earlier arithmetic would otherwise be reported as this move's failure.
  ClearArithmeticFlags();
  for (const int i : law.Live()) {
    toX[i] = toX[i] + byX[i] * h;
    if (!MovesAlongYZ(i)) continue;
    toY[i] = toY[i] + byY[i] * h;
    toZ[i] = toZ[i] + byZ[i] * h;
  }
  KeepComputed(toX);
  KeepComputed(toY);
  KeepComputed(toZ);
  CheckArithmeticFlags();
  // A NaN or infinity already among the inputs can pass through the sums without raising a flag,
  // so the values are tested too.
  for (const int i : law.Live()) {
    CheckFinite(toX[i]);
    CheckFinite(toY[i]);
    CheckFinite(toZ[i]);
  }
}

}  // namespace

template <typename L>
void Kick(const L& law, typename L::Moves& p, const typename L::Rates& a, typename L::Number h) {
  AddScaled(law, p.V, p.U, p.W, a.X, a.Y, a.Z, h);
}

template <typename L>
void Drift(const L& law, typename L::Moves& p, typename L::Number h) {
  // The velocities are the phase's own, so a drift after a kick uses the kicked ones.
  AddScaled(law, p.X, p.Y, p.Z, p.V, p.U, p.W, h);
}

template void Kick<Law>(const Law&, Phase&, const Accelerations&, Real);
template void Kick<DoubleLaw>(const DoubleLaw&, PhaseOf<double>&, const DoubleAccelerations&, double);
template void Drift<Law>(const Law&, Phase&, Real);
template void Drift<DoubleLaw>(const DoubleLaw&, PhaseOf<double>&, double);

}  // namespace corvanta
