#pragma once
// Detection of arithmetic errors through the floating-point exception flags:
// division by zero, invalid operation and overflow raise ArithmeticError;
// underflow and inexact results pass. Nothing installs traps or handlers.
//
// Quiet NaNs and infinities raise no flag when they only pass through
// arithmetic, so a result is also checked for being finite: a NaN counts as
// an invalid operation, an infinity as an overflow.

#include <cfenv>

#include "core/real.h"

namespace corvanta {

// The flags that count as arithmetic errors.
inline constexpr int CountedFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Clears the three flags that count.
void ClearArithmeticFlags();
// The failure the raised flags name ("Floating point division by zero",
// "Floating point overflow", "Invalid floating point operation", in that
// order of precedence), or nullptr when none of the three is raised.
const char* RaisedArithmeticFailure();
// The failure a non-finite value stands for (a NaN an invalid operation, an
// infinity an overflow), or nullptr for a finite value.
const char* NonFiniteFailure(Real v);
// Throws ArithmeticError if any of the three flags is raised since the last clear.
void CheckArithmeticFlags();

// Throws "Invalid floating point operation" for a NaN and "Floating point
// overflow" for an infinity; a finite value passes.
void CheckFinite(Real v);

// Makes sure v (a value or an array) has been computed and stored before
// the flags are read: the compiler treats floating-point arithmetic as free
// of side effects and could otherwise drop it or move it past the test.
template <typename T>
inline void KeepComputed(const T& v) {
#if defined(__GNUC__)
  asm volatile("" : : "m"(v) : "memory");
#endif
}

inline void CheckArithmeticFlagsAfter(const Real& v) {
  KeepComputed(v);
  CheckArithmeticFlags();
}

// The flags first (they name the first failure), then the value itself.
inline void CheckArithmeticResult(const Real& v) {
  CheckArithmeticFlagsAfter(v);
  CheckFinite(v);
}

// Puts every floating-point exception flag back as it was when the keeper
// was made, so work that is no arithmetic of the simulation (number text,
// screen positions) neither raises nor clears a flag the check looks at.
class ExceptionFlagKeeper {
 public:
  ExceptionFlagKeeper() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~ExceptionFlagKeeper() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ExceptionFlagKeeper(const ExceptionFlagKeeper&) = delete;
  ExceptionFlagKeeper& operator=(const ExceptionFlagKeeper&) = delete;

 private:
  std::fexcept_t saved_{};
};

}  // namespace corvanta
