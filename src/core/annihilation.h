#pragma once
// Annihilation of close pairs, after a whole step.

#include <cmath>

#include "core/arithmetic_check.h"
#include "core/errors.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta {

// Annihilation of close pairs of opposite slot parity and equal A and B.
// A difference of positions that overflows (or is no number) throws
// ArithmeticError naming the pair, as a term of the law does, and then no
// flag has changed.
void Annihilate(WorldState& w);

// The scan itself, on the slots 1..count of arrays in either precision (the
// 80-bit world's or the double path's): the Present flags after it, given
// those before; throws as Annihilate does.
template <typename T>
SlotArray<FlagByte> AnnihilatedPresent(SlotArray<FlagByte> present, int count, T limit, const SlotArray<T>& a,
                                       const SlotArray<T>& b, const SlotArray<T>& x, const SlotArray<T>& y,
                                       const SlotArray<T>& z) {
  // The differences are checked as the law's terms are; the flags change
  // only once the whole scan has gone through. (Each difference on its own:
  // the comparison after it may raise a flag of its own for a distance that
  // is no number, which stays no error.)
  auto close = [&](const SlotArray<T>& pos, int i, int j) {
    ClearArithmeticFlags();
    const T d = pos[i] - pos[j];
    KeepComputed(d);
    if (const char* failure = RaisedArithmeticFailure()) throw ArithmeticError(failure, i, j);
    if (const char* failure = NonFiniteFailure(d)) throw ArithmeticError(failure, i, j);
    return std::fabs(d) < limit;
  };
  for (int j = 1; j <= count; ++j) {
    for (int i = 1; i <= count; ++i) {
      if (i == j) continue;
      if (present[i] == 0) continue;
      if (present[j] == 0) continue;
      if ((i % 2) == (j % 2)) continue;  // one odd, one even
      if (!(a[i] == a[j])) continue;
      if (!(b[i] == b[j])) continue;
      if (!close(x, i, j)) continue;
      if (!close(y, i, j)) continue;
      if (!close(z, i, j)) continue;
      present[i] = 0;
      present[j] = 0;
    }
  }
  return present;
}

}  // namespace corvanta
