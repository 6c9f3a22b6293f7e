#include "core/time_step.h"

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

// A whole step around a first half computeNext(w, f): on any exception the
// next-step arrays are restored and the exception goes on, the current
// arrays untouched; otherwise the step is committed.
template <typename ComputeNext>
void RunStep(WorldState& w, Formula f, ComputeNext computeNext) {
  try {
    computeNext(w, f);
  } catch (...) {
    RestoreNextStepArrays(w);
    throw;
  }
  CommitNextStep(w);
}

}  // namespace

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

}  // namespace corvanta
