#pragma once
// A world in double precision, for the double-precision step: the live
// slots' positions, velocities and parameters, the time step and the
// annihilation settings, converted from the program's 80-bit world at the
// start of a run and back at its end. Between two steps every slot's
// next-step values equal its current ones, so one set is kept.

#include <string>

#include "core/errors.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta {

struct DoubleWorld {
  SlotArray<double> X, Y, Z;  // position
  SlotArray<double> V, U, W;  // velocity along x, y, z
  SlotArray<double> A, B;     // the law's parameters
  SlotArray<FlagByte> Present;    // the slot holds a live pondon (annihilation clears it)
  int PondonCount = 0;        // the last slot visited, held to 0..MaxPondons
  double TimeStep = 0;        // dt
  double AnnDistance = 0;     // used only while AnnOn is set
  FlagByte AnnOn = 0;
};

// A world that double cannot hold: the message names the slot (or the
// setting) and the value, "slot 7: PosX = 1.2E400 does not fit a double ...".
class DoubleRangeError : public CorvantaError {
 public:
  using CorvantaError::CorvantaError;
};

// The world in double. Every value a double step reads must be a finite
// number that rounds to a finite double whose magnitude is 0 or from the
// smallest normal double (2.2250738585072014E-308) to the largest
// (1.7976931348623157E+308), or is a smaller double exactly (what a double
// step may leave): the live slots' positions, velocities, A and B, the time
// step, and the annihilation distance while annihilation is on. Anything
// else throws DoubleRangeError, the first offending value named (slots in
// ascending order). A non-finite value is refused too: the double step
// starts only from a world whose every value is a number. A world a double
// step left converts exactly.
DoubleWorld ToDoubleWorld(const WorldState& w);

// The double world back into w, exactly (every double is an extended real):
// the live slots' current, next-step and drawing arrays, and the Present
// flags of the slots that annihilation cleared. Slots that were not live in
// d are left as they are. The parameters A and B are not written (a double
// step never changes them).
void FromDoubleWorld(const DoubleWorld& d, WorldState& w);

}  // namespace corvanta
