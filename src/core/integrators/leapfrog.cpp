// leapfrog: kick-drift-kick velocity Verlet. Second order, symplectic and
// time-reversible; 1 law evaluation a step, the accelerations of the last
// kick serving the next step's first.
//   v = v + a·(h/2);  x = x + v·h;  a = law(x);  v = v + a·(h/2)

#include "core/integrators/steps.h"

namespace corvanta {

template <typename L>
void LeapfrogStep(const L& law, typename L::Moves& p, typename L::Rates& a, typename L::Number h) {
  const typename L::Number half = h * typename L::Number(0.5);
  Kick(law, p, a, half);
  Drift(law, p, h);
  law.AccelerationsAt(p, a);
  Kick(law, p, a, half);
}

template void LeapfrogStep<Law>(const Law&, Phase&, Accelerations&, Real);
template void LeapfrogStep<DoubleLaw>(const DoubleLaw&, PhaseOf<double>&, DoubleAccelerations&, double);

}  // namespace corvanta
