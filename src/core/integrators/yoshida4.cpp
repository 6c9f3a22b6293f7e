// yoshida4: Yoshida's fourth-order symmetric composition of leapfrog, three
// leapfrog steps of h·w1, h·w0, h·w1 with w1 = 1/(2 − 2^(1/3)) and
// w0 = −2^(1/3)/(2 − 2^(1/3)) (2·w1 + w0 = 1). Fourth order, symplectic and
// time-reversible; 3 law evaluations a step.

#include "core/integrators/steps.h"

namespace corvanta {

namespace {

// The weights to 30 digits, read as extended reals.
constexpr Real W1 = 1.35120719195965763404768780897L;
constexpr Real W0 = -1.70241438391931526809537561794L;

}  // namespace

void Yoshida4Step(const Law& law, Phase& p, Accelerations& a, Real h) {
  LeapfrogStep(law, p, a, h * W1);
  LeapfrogStep(law, p, a, h * W0);
  LeapfrogStep(law, p, a, h * W1);
}

}  // namespace corvanta
