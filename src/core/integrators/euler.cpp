// euler: the program's own step, semi-implicit Euler, first order; 1 law
// evaluation a step. It starts from the next-step arrays (which equal the
// current ones but after the editor's Cancel of a changed slot) and moves
// each slot's velocity first, then its position with the new velocity:
//   v = v + a·dt;  x = x + v·dt
// The step itself is time_step.cpp's, on the fast evaluation of fast_step.cpp.

#include "core/integrators/steps.h"
#include "core/time_step.h"

namespace corvanta {

void EulerStep(WorldState& w, Formula f, StepThreads* threads, SideWork side) {
  if (threads != nullptr)
    AdvanceStep(w, f, *threads, side);
  else
    AdvanceStep(w, f, side);
}

}  // namespace corvanta
