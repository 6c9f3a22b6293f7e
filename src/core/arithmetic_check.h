#pragma once
// Detection of arithmetic errors through the floating-point exception flags:
// division by zero, invalid operation and overflow raise ArithmeticError;
// underflow and inexact results pass. Nothing installs traps or handlers.
//
// Quiet NaNs and infinities raise no flag when they only pass through
// arithmetic, so a result is also checked for being finite: a NaN counts as
// an invalid operation, an infinity as an overflow.

#include "core/real.h"

namespace corvanta {

// Clears the three flags that count.
void ClearArithmeticFlags();
// Throws ArithmeticError if any of the three flags is raised since the last clear.
void CheckArithmeticFlags();

// Throws "Invalid floating point operation" for a NaN and "Floating point
// overflow" for an infinity; a finite value passes.
void CheckFinite(Real v);

// Makes sure v has been computed before the flags are read: the compiler
// treats floating-point arithmetic as free of side effects and could
// otherwise move it past the test.
inline void CheckArithmeticFlagsAfter(const Real& v) {
#if defined(__GNUC__)
  asm volatile("" : : "m"(v) : "memory");
#endif
  CheckArithmeticFlags();
}

// The flags first (they name the first failure), then the value itself.
inline void CheckArithmeticResult(const Real& v) {
  CheckArithmeticFlagsAfter(v);
  CheckFinite(v);
}

}  // namespace corvanta
