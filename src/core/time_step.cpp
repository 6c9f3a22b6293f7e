#include "core/time_step.h"

#include "core/step_threads.h"

#include <cmath>
#include <optional>

#include "core/arithmetic_check.h"
#include "core/errors.h"
#include "core/fast_step.h"
#include "core/interaction.h"
#include "core/live_pondons.h"
#include "core/step_threads.h"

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
  for (const int i : LivePondons(w)) {
    const Real a = AccelX(w, i, f);
    AdvanceAxis(a, w.TimeStep, w.NewV[i], w.NewX[i]);
  }
  for (const int i : LivePondons(w, FirstSlotWithYZ)) {
    const Real ay = AccelY(w, i, f);
    AdvanceAxis(ay, w.TimeStep, w.NewU[i], w.NewY[i]);
    const Real az = AccelZ(w, i, f);
    AdvanceAxis(az, w.TimeStep, w.NewW[i], w.NewZ[i]);
  }
}

namespace {

// The arrays a commit writes, kept while annihilation is on so that an
// arithmetic error there abandons the step as one of the law does: the
// arrays as the last completed step left them.
struct CommittedArrays {
  SlotArray<Real> PosX, PosY, PosZ, VelV, VelU, VelW, FigX, FigY, FigZ;

  static CommittedArrays Of(const WorldState& w) {
    return {w.PosX, w.PosY, w.PosZ, w.VelV, w.VelU, w.VelW, w.FigX, w.FigY, w.FigZ};
  }
  void PutBack(WorldState& w) const {
    w.PosX = PosX, w.PosY = PosY, w.PosZ = PosZ;
    w.VelV = VelV, w.VelU = VelU, w.VelW = VelW;
    w.FigX = FigX, w.FigY = FigY, w.FigZ = FigZ;
  }
};

void AnnihilateOrPutBack(WorldState& w, const CommittedArrays& before) {
  try {
    Annihilate(w);
  } catch (...) {
    before.PutBack(w);
    RestoreNextStepArrays(w);
    throw;
  }
}

}  // namespace

void CommitNextStep(WorldState& w) {
  const std::optional<CommittedArrays> before =
      w.AnnOn != 0 ? std::optional(CommittedArrays::Of(w)) : std::nullopt;
  for (const int i : LivePondons(w)) {
    w.PosX[i] = w.NewX[i];
    w.VelV[i] = w.NewV[i];
    w.FigX[i] = w.NewX[i];
  }
  for (const int i : LivePondons(w, FirstSlotWithYZ)) {
    w.PosY[i] = w.NewY[i];
    w.VelU[i] = w.NewU[i];
    w.PosZ[i] = w.NewZ[i];
    w.VelW[i] = w.NewW[i];
    w.FigY[i] = w.NewY[i];
    w.FigZ[i] = w.NewZ[i];
  }
  if (w.AnnOn != 0) AnnihilateOrPutBack(w, *before);
}

void RestoreNextStepArrays(WorldState& w) {
  for (const int i : LivePondons(w)) SyncNextStep(w, i);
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

void AdvanceStep(WorldState& w, Formula f, SideWork side) {
  RunStep(w, f, [side](WorldState& world, Formula formula) {
    side();
    ComputeNextStep(world, formula);
  });
}

void AdvanceStep(WorldState& w, Formula f, StepThreads& threads, SideWork side) {
  RunStep(w, f, [&threads, side](WorldState& world, Formula formula) {
    if (!TryComputeNextFast(world, formula, threads, side)) ComputeNextStepReference(world, formula);
  });
}

void AdvanceSteps(WorldState& w, Formula f, std::int64_t steps, int threads) {
  if (steps <= 0) return;
  if (threads == 1) {
    for (std::int64_t s = 0; s < steps; ++s) AdvanceStep(w, f);
    return;
  }
  StepThreads pool(threads > 0 ? threads : StepThreads::DefaultCount(), threads == 0);
  for (std::int64_t s = 0; s < steps; ++s) AdvanceStep(w, f, pool);
}

void Annihilate(WorldState& w) {
  const int n = LastVisitedSlot(w);
  const Real limit = w.AnnDistance;
  // The differences are checked as the law's terms are; the flags change
  // only once the whole scan has gone through.
  SlotArray<FlagByte> present = w.Present;
  // (Each difference on its own: the comparison after it may raise a flag
  // of its own for a distance that is no number, which stays no error.)
  auto close = [&](const SlotArray<Real>& pos, int i, int j) {
    ClearArithmeticFlags();
    const Real d = pos[i] - pos[j];
    KeepComputed(d);
    if (const char* failure = RaisedArithmeticFailure()) throw ArithmeticError(failure, i, j);
    if (const char* failure = NonFiniteFailure(d)) throw ArithmeticError(failure, i, j);
    return fabsl(d) < limit;
  };
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      if (i == j) continue;
      if (present[i] == 0) continue;
      if (present[j] == 0) continue;
      if ((i % 2) == (j % 2)) continue;  // one odd, one even
      if (!(w.ParamA[i] == w.ParamA[j])) continue;
      if (!(w.ParamB[i] == w.ParamB[j])) continue;
      if (!close(w.PosX, i, j)) continue;
      if (!close(w.PosY, i, j)) continue;
      if (!close(w.PosZ, i, j)) continue;
      present[i] = 0;
      present[j] = 0;
    }
  }
  w.Present = present;
}

}  // namespace corvanta
