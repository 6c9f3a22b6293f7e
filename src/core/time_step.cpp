#include "core/time_step.h"

#include <cmath>

#include "core/arithmetic_check.h"
#include "core/fast_step.h"
#include "core/interaction.h"

namespace corvanta {

namespace {

// Velocity first, then the position from the velocity just updated. A
// velocity that is not finite makes the position not finite as well.
void AdvanceAxis(Real a, Real dt, Real& vel, Real& pos) {
  vel = vel + a * dt;
  pos = pos + vel * dt;
  CheckArithmeticResult(pos);
}

}  // namespace

void ComputeNextStepReference(WorldState& w, Formula f) {
  const int n = w.PondonCount;
  for (int i = 1; i <= n; ++i) {
    if (w.Present[i] == 0) continue;
    const Real a = AccelX(w, i, f);
    AdvanceAxis(a, w.TimeStep, w.NewV[i], w.NewX[i]);
  }
  for (int i = FirstSlotWithYZ; i <= n; ++i) {
    if (w.Present[i] == 0) continue;
    const Real ay = AccelY(w, i, f);
    AdvanceAxis(ay, w.TimeStep, w.NewU[i], w.NewY[i]);
    const Real az = AccelZ(w, i, f);
    AdvanceAxis(az, w.TimeStep, w.NewW[i], w.NewZ[i]);
  }
}

void CommitNextStep(WorldState& w) {
  const int n = w.PondonCount;
  for (int i = 1; i <= n; ++i) {
    if (w.Present[i] == 0) continue;
    w.PosX[i] = w.NewX[i];
    w.VelV[i] = w.NewV[i];
    w.FigX[i] = w.NewX[i];
  }
  for (int i = FirstSlotWithYZ; i <= n; ++i) {
    if (w.Present[i] == 0) continue;
    w.PosY[i] = w.NewY[i];
    w.VelU[i] = w.NewU[i];
    w.PosZ[i] = w.NewZ[i];
    w.VelW[i] = w.NewW[i];
    w.FigY[i] = w.NewY[i];
    w.FigZ[i] = w.NewZ[i];
  }
  if (w.AnnOn != 0) Annihilate(w);
}

void RestoreNextStepArrays(WorldState& w) {
  for (int i = 1; i <= w.PondonCount; ++i)
    if (w.Present[i] != 0) SyncNextStep(w, i);
}

void AdvanceStepReference(WorldState& w, Formula f) { RunStep(w, f, ComputeNextStepReference); }

namespace {

// The fast first half; when it notices any failure it has changed nothing,
// and the straightforward one runs to raise the law's own error.
void ComputeNextStep(WorldState& w, Formula f) {
  if (!TryComputeNextFast(w, f)) ComputeNextStepReference(w, f);
}

}  // namespace

void AdvanceStep(WorldState& w, Formula f) { RunStep(w, f, ComputeNextStep); }

void Annihilate(WorldState& w) {
  const int n = w.PondonCount;
  const Real limit = w.AnnDistance;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      if (i == j) continue;
      if (w.Present[i] == 0) continue;
      if (w.Present[j] == 0) continue;
      if ((i % 2) == (j % 2)) continue;  // one odd, one even
      if (!(w.ParamA[i] == w.ParamA[j])) continue;
      if (!(w.ParamB[i] == w.ParamB[j])) continue;
      if (!(fabsl(w.PosX[i] - w.PosX[j]) < limit)) continue;
      if (!(fabsl(w.PosY[i] - w.PosY[j]) < limit)) continue;
      if (!(fabsl(w.PosZ[i] - w.PosZ[j]) < limit)) continue;
      w.Present[i] = 0;
      w.Present[j] = 0;
    }
  }
}

}  // namespace corvanta
