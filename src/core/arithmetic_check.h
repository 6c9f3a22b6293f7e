#pragma once
// Detection of arithmetic errors through the floating-point exception flags:
// division by zero, invalid operation and overflow raise ArithmeticError;
// underflow and inexact results pass. Nothing installs traps or handlers.

namespace corvanta {

// Clears the three flags that count.
void ClearArithmeticFlags();
// Throws ArithmeticError if any of the three flags is raised since the last clear.
void CheckArithmeticFlags();

}  // namespace corvanta
