#include "core/integrators/phase.h"

#include "core/arithmetic_check.h"
#include "core/live_pondons.h"

namespace corvanta {

Phase Phase::Of(const WorldState& w) {
  return {w.PosX, w.PosY, w.PosZ, w.VelV, w.VelU, w.VelW};
}

void Phase::IntoNextStep(WorldState& w) const {
  for (const int i : LivePondons(w)) {
    w.NewX[i] = X[i];
    w.NewV[i] = V[i];
    if (!MovesAlongYZ(i)) continue;
    w.NewY[i] = Y[i];
    w.NewZ[i] = Z[i];
    w.NewU[i] = U[i];
    w.NewW[i] = W[i];
  }
}

namespace {

// to = to + by·h on every axis a live slot moves along, then the checks.
void AddScaled(const WorldState& w, SlotArray<Real>& toX, SlotArray<Real>& toY, SlotArray<Real>& toZ,
               const SlotArray<Real>& byX, const SlotArray<Real>& byY, const SlotArray<Real>& byZ, Real h) {
  ClearArithmeticFlags();
  for (const int i : LivePondons(w)) {
    toX[i] = toX[i] + byX[i] * h;
    if (!MovesAlongYZ(i)) continue;
    toY[i] = toY[i] + byY[i] * h;
    toZ[i] = toZ[i] + byZ[i] * h;
  }
  KeepComputed(toX);
  KeepComputed(toY);
  KeepComputed(toZ);
  CheckArithmeticFlags();
  for (const int i : LivePondons(w)) {
    CheckFinite(toX[i]);
    CheckFinite(toY[i]);
    CheckFinite(toZ[i]);
  }
}

}  // namespace

void Kick(const WorldState& w, Phase& p, const Accelerations& a, Real h) {
  AddScaled(w, p.V, p.U, p.W, a.X, a.Y, a.Z, h);
}

void Drift(const WorldState& w, Phase& p, Real h) { AddScaled(w, p.X, p.Y, p.Z, p.V, p.U, p.W, h); }

}  // namespace corvanta
