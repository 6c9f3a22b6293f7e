// leapfrog: kick-drift-kick velocity Verlet. Second order, symplectic and
// time-reversible; 1 law evaluation a step, the accelerations of the last
// kick serving the next step's first.
//   v = v + a·(h/2);  x = x + v·h;  a = law(x);  v = v + a·(h/2)

#include "core/integrators/steps.h"

namespace corvanta {

void LeapfrogStep(const Law& law, Phase& p, Accelerations& a, Real h) {
  const Real half = h * 0.5L;
  Kick(law.World, p, a, half);
  Drift(law.World, p, h);
  law.AccelerationsAt(p, a);
  Kick(law.World, p, a, half);
}

}  // namespace corvanta
