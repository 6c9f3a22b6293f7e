#include "core/time_step.h"

namespace corvanta {

// For now the straightforward evaluation; a faster first half goes in here.
void AdvanceStep(WorldState& w, Formula f) { RunStep(w, f, ComputeNextStepReference); }

}  // namespace corvanta
