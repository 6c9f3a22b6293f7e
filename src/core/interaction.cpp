#include "core/interaction.h"

#include <cmath>

#include "core/arithmetic_check.h"
#include "core/errors.h"
#include "core/live_pondons.h"

namespace corvanta {

const Real ParamC = 1.924L;  // the literal is rounded to the nearest extended real
const Real ParamD = 2.25L;

Real Power(Real x, Real y) { return expl(y * logl(x)); }

Real Accel(const WorldState& w, int i, Axis axis, Formula f) {
  const Real C = ParamC;
  const Real D = ParamD;
  const Real CD = C * D;
  ClearArithmeticFlags();
  Real sum = 0;
  int firstNonFinite = 0;  // the pair whose term made the sum NaN or infinite
  for (const int j : LivePondons(w)) {
    if (j == i) continue;
    const Real dx = w.PosX[i] - w.PosX[j];
    const Real dy = w.PosY[i] - w.PosY[j];
    const Real dz = w.PosZ[i] - w.PosZ[j];
    const Real r2 = (dx * dx + dy * dy) + dz * dz;
    const Real r = sqrtl(r2);
    const Real d = axis == Axis::X ? dx : axis == Axis::Y ? dy : dz;
    // The other pondon's parameters, never those of i.
    const Real A = w.ParamA[j];
    const Real B = w.ParamB[j];
    switch (f) {
      case Formula::E: {
        const Real t = ((d * (1 / Power(r2, 1.5L))) * A) * B;
        const Real term = expl(-B / r) * t;
        sum = sum - term;
        break;
      }
      case Formula::P: {
        const Real t = ((d * (1 / Power(r2, 1.5L))) * A) * B;
        const Real term = (1 - logl(r)) * (Power(r, B / r) * t);
        sum = term + sum;
        break;
      }
      case Formula::SE: {
        const Real q = (sinl(r * D) * C) + r;
        const Real u = d * (1 / Power(r2, 1));
        const Real wq = (1 / Power(q, 2)) * u;
        const Real g = (cosl(r * D) * CD) + 1;
        const Real t = ((g * wq) * A) * B;
        const Real term = expl(-B / q) * t;
        sum = sum - term;
        break;
      }
      case Formula::SP: {
        const Real q = (sinl(r * D) * C) + r;
        const Real u = d * (1 / Power(r2, 1));
        const Real wq = (1 / Power(q, 2)) * u;
        const Real g = (cosl(r * D) * CD) + 1;
        const Real t = (((q - g * (logl(r) * r)) * wq) * A) * B;
        const Real term = Power(r, B / q) * t;
        sum = term + sum;
        break;
      }
      case Formula::Zero:
        break;
    }
    // Checked after every pair, so the error reported is the first one
    // raised, with the pair that raised it.
    KeepComputed(sum);
    if (const char* failure = RaisedArithmeticFailure()) throw ArithmeticError(failure, i, j);
    if (firstNonFinite == 0 && !std::isfinite(sum)) firstNonFinite = j;
  }
  // A NaN or an infinity among the inputs passes through the terms without
  // raising a flag; the pair that brought it in is named.
  if (const char* failure = NonFiniteFailure(sum)) throw ArithmeticError(failure, i, firstNonFinite);
  return sum;
}

}  // namespace corvanta
