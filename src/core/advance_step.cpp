#include "core/time_step.h"

#include "core/fast_step.h"

namespace corvanta {

namespace {

// The fast first half; when it notices any failure it has changed nothing,
// and the straightforward one runs to raise the law's own error.
void ComputeNextStep(WorldState& w, Formula f) {
  if (!TryComputeNextFast(w, f)) ComputeNextStepReference(w, f);
}

}  // namespace

void AdvanceStep(WorldState& w, Formula f) { RunStep(w, f, ComputeNextStep); }

}  // namespace corvanta
