#pragma once
// The interaction law in double precision: the same law, the same order of
// operations as the 80-bit one (interaction.h), with the logarithm,
// exponential, sine and cosine of one vector math library on one pinned
// vector target, x86-64 AVX2 with FMA, on every machine: a machine without
// it refuses the double path, so that a double run gives the same bytes
// wherever it runs.

#include "core/double_path/double_world.h"
#include "core/errors.h"
#include "core/formula.h"
#include "core/interaction.h"
#include "core/slot_array.h"

namespace corvanta {

// The vector target and library every double run uses, as the run's
// metadata names it: "x86-64 AVX2+FMA, SLEEF 3.5 (1.0 ULP)".
const char* DoubleTargetName();

// Whether this machine's processor (and system) runs that target.
bool MachineHasDoubleTarget();

// "This processor lacks AVX2 with FMA, the one vector target of the
// double-precision path (...)": the double path refused on this machine.
class DoubleTargetError : public CorvantaError {
 public:
  using CorvantaError::CorvantaError;
};

// Throws DoubleTargetError unless MachineHasDoubleTarget().
void RequireDoubleTarget();

// Positions to evaluate the law at, by slot number.
struct DoublePositions {
  const SlotArray<double>& X;
  const SlotArray<double>& Y;
  const SlotArray<double>& Z;
};

// An acceleration by slot number; y and z are 0 for a slot that moves along
// x only, and every entry of a dead slot is 0.
struct DoubleAccelerations {
  SlotArray<double> X, Y, Z;
};

// The accelerations of every live slot of w (its A, B, Present and
// PondonCount) with the live slots at `at`, four pairs at a time on the
// vector target. Returns false when any value the law computes is not
// finite (out then means nothing): where the 80-bit law would raise a
// division-by-zero, invalid or overflow flag. Throws DoubleTargetError on a
// machine without the target.
bool TryDoubleAccelerations(const DoubleWorld& w, const DoublePositions& at, Formula f,
                            DoubleAccelerations& out);

// The acceleration of live slot i along the axis, straightforwardly, pair
// by pair in ascending order, with the library's values at one argument:
// the same bits as the vector law. Throws ArithmeticError as Accel() does:
// the first failure a pair raises, with the pair (the library's functions
// raise what the standard says they raise: a logarithm of 0 divides by
// zero, of a negative number is invalid, an exponential too large
// overflows, a sine or cosine of an infinity is invalid).
double DoubleAccel(const DoubleWorld& w, const DoublePositions& at, int i, Axis axis, Formula f);

// The vector evaluation, and where it fails the straightforward one slot by
// slot (x of every live slot, then y and z of the slots from 6 on), which
// throws the law's error.
void ComputeDoubleAccelerations(const DoubleWorld& w, const DoublePositions& at, Formula f,
                                DoubleAccelerations& out);

}  // namespace corvanta
