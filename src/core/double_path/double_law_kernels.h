#pragma once
// The double law's code for its one vector target (x86-64 AVX2 with FMA),
// built in a translation unit of its own for that target. Nothing here may
// be called before MachineHasDoubleTarget() has said yes.

#include "core/double_path/double_packed.h"
#include "core/formula.h"

namespace corvanta {

// The vector law over every packed entry (see double_law_vector.h): false
// when a value it computes is not finite.
bool DoubleAccelerationsAvx2(const DoublePacked& l, Formula f, DoubleAccelerationsPacked& out);

// The vector library's functions at one argument, for the straightforward
// evaluation: lane 0 of the same vector call, so the same bits.
double DoubleLawLog(double x);
double DoubleLawExp(double x);
void DoubleLawSinCos(double x, double& sine, double& cosine);

}  // namespace corvanta
