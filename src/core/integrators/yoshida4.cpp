// yoshida4: Yoshida's fourth-order symmetric composition of leapfrog, three
// leapfrog steps of h·w1, h·w0, h·w1 with w1 = 1/(2 − 2^(1/3)) and
// w0 = −2^(1/3)/(2 − 2^(1/3)) (2·w1 + w0 = 1). Fourth order, symplectic and
// time-reversible; 3 law evaluations a step.

#include "core/integrators/steps.h"

namespace corvanta {

namespace {

// The weights to 30 digits, read as extended reals (rounded once more to
// double for the double law).
constexpr Real W1 = 1.35120719195965763404768780897L;
constexpr Real W0 = -1.70241438391931526809537561794L;

}  // namespace

template <typename L>
void Yoshida4Step(const L& law, typename L::Moves& p, typename L::Rates& a, typename L::Number h) {
  using N = typename L::Number;
  LeapfrogStep(law, p, a, h * static_cast<N>(W1));
  LeapfrogStep(law, p, a, h * static_cast<N>(W0));
  LeapfrogStep(law, p, a, h * static_cast<N>(W1));
}

template void Yoshida4Step<Law>(const Law&, Phase&, Accelerations&, Real);
template void Yoshida4Step<DoubleLaw>(const DoubleLaw&, PhaseOf<double>&, DoubleAccelerations&, double);

}  // namespace corvanta
