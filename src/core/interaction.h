#pragma once
// The interaction law: the acceleration of one live pondon along one axis,
// summed over every other live pondon in ascending slot order.

#include "core/formula.h"
#include "core/real.h"
#include "core/world_state.h"

namespace corvanta {

enum class Axis { X, Y, Z };

// x raised to y as e^(y * ln x), in extended precision (never powl).
Real Power(Real x, Real y);

// Constants of the SE and SP formulas.
extern const Real ParamC;  // 1.924, the nearest extended real
extern const Real ParamD;  // 2.25

// Acceleration of slot i (1..PondonCount) along the axis, from PosX..PosZ,
// ParamA and ParamB of the other live slots. Throws ArithmeticError when the
// arithmetic divides by zero, overflows or is invalid.
Real Accel(const WorldState& w, int i, Axis axis, Formula f);
inline Real AccelX(const WorldState& w, int i, Formula f) { return Accel(w, i, Axis::X, f); }
inline Real AccelY(const WorldState& w, int i, Formula f) { return Accel(w, i, Axis::Y, f); }
inline Real AccelZ(const WorldState& w, int i, Formula f) { return Accel(w, i, Axis::Z, f); }

}  // namespace corvanta
