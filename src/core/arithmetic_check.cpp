#include "core/arithmetic_check.h"

#include <cfenv>

#include "core/errors.h"

namespace corvanta {

void ClearArithmeticFlags() { std::feclearexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW); }

void CheckArithmeticFlags() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  if (raised == 0) return;
  // A chain that divides by zero usually goes on to an invalid 0 * inf; the
  // division came first, so it is the one reported.
  if (raised & FE_DIVBYZERO) throw ArithmeticError("Floating point division by zero");
  if (raised & FE_OVERFLOW) throw ArithmeticError("Floating point overflow");
  throw ArithmeticError("Invalid floating point operation");
}

}  // namespace corvanta
