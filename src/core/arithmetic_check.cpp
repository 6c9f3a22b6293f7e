#include "core/arithmetic_check.h"

#include <cfenv>
#include <cmath>

#include "core/errors.h"

namespace corvanta {

void ClearArithmeticFlags() { std::feclearexcept(CountedFlags); }

void CheckArithmeticFlags() {
  const int raised = std::fetestexcept(CountedFlags);
  if (raised == 0) return;
  // A chain that divides by zero usually goes on to an invalid 0 * inf, and
  // an overflow to inf - inf or 0 * inf; the earlier failure is the one
  // reported.
  if (raised & FE_DIVBYZERO) throw ArithmeticError("Floating point division by zero");
  if (raised & FE_OVERFLOW) throw ArithmeticError("Floating point overflow");
  throw ArithmeticError("Invalid floating point operation");
}

void CheckFinite(Real v) {
  if (std::isnan(v)) throw ArithmeticError("Invalid floating point operation");
  if (std::isinf(v)) throw ArithmeticError("Floating point overflow");
}

}  // namespace corvanta
