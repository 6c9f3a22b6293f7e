/*
 * Tries the fast evaluation first and falls back to the slot-by-slot one; both fill a local
 * result, so out keeps its old contents when an error is thrown.
 */
#include "core/accelerations.h"

#include <memory>

#include "core/arithmetic_check.h"
#include "core/fast_step.h"
#include "core/interaction.h"
#include "core/live_pondons.h"

namespace corvanta {

void AccelerationsReference(const WorldState& w, const SlotPositions& at, Formula f, Accelerations& out) {
  // Accel() reads the world's positions: a copy of the world that stands at `at`.
  const auto there = std::make_unique<WorldState>(w);
  there->PosX = at.X, there->PosY = at.Y, there->PosZ = at.Z;
  Accelerations a{};
  for (const int i : LivePondons(w)) {
    a.X[i] = AccelX(*there, i, f);
    CheckFinite(a.X[i]);
    // Skipped axes keep the zeros that a was initialised with.
    if (!MovesAlongYZ(i)) continue;
    a.Y[i] = AccelY(*there, i, f);
    CheckFinite(a.Y[i]);
    a.Z[i] = AccelZ(*there, i, f);
    CheckFinite(a.Z[i]);
  }
  out = a;
}

void ComputeAccelerations(const WorldState& w, const SlotPositions& at, Formula f, StepThreads* threads,
                          Accelerations& out) {
  // Whatever a failed fast attempt leaves here is dropped, as the reference evaluation starts from
  // zeros of its own.
  Accelerations a{};
  if (TryAccelerationsFast(w, at, f, threads, a)) {
    out = a;
    return;
  }
  AccelerationsReference(w, at, f, out);
}

}  // namespace corvanta
