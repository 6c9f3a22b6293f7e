#include "core/arithmetic_check.h"

#include <cfenv>
#include <cmath>

#include "core/errors.h"

namespace corvanta {

void ClearArithmeticFlags() { std::feclearexcept(CountedFlags); }

const char* RaisedArithmeticFailure() {
  const int raised = std::fetestexcept(CountedFlags);
  if (raised == 0) return nullptr;
  // A chain that divides by zero usually goes on to an invalid 0 * inf, and
  // an overflow to inf - inf or 0 * inf; the earlier failure is the one
  // reported.
  if (raised & FE_DIVBYZERO) return "Floating point division by zero";
  if (raised & FE_OVERFLOW) return "Floating point overflow";
  return "Invalid floating point operation";
}

const char* NonFiniteFailure(Real v) {
  if (std::isnan(v)) return "Invalid floating point operation";
  if (std::isinf(v)) return "Floating point overflow";
  return nullptr;
}

void CheckArithmeticFlags() {
  if (const char* failure = RaisedArithmeticFailure()) throw ArithmeticError(failure);
}

void CheckFinite(Real v) {
  if (const char* failure = NonFiniteFailure(v)) throw ArithmeticError(failure);
}

}  // namespace corvanta
