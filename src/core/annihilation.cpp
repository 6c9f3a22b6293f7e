#include "core/annihilation.h"

#include <cmath>

#include "core/arithmetic_check.h"
#include "core/errors.h"
#include "core/live_pondons.h"

namespace corvanta {

void Annihilate(WorldState& w) {
  const int n = LastVisitedSlot(w);
  const Real limit = w.AnnDistance;
  // The differences are checked as the law's terms are; the flags change
  // only once the whole scan has gone through.
  SlotArray<FlagByte> present = w.Present;
  // (Each difference on its own: the comparison after it may raise a flag
  // of its own for a distance that is no number, which stays no error.)
  auto close = [&](const SlotArray<Real>& pos, int i, int j) {
    ClearArithmeticFlags();
    const Real d = pos[i] - pos[j];
    KeepComputed(d);
    if (const char* failure = RaisedArithmeticFailure()) throw ArithmeticError(failure, i, j);
    if (const char* failure = NonFiniteFailure(d)) throw ArithmeticError(failure, i, j);
    return fabsl(d) < limit;
  };
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      if (i == j) continue;
      if (present[i] == 0) continue;
      if (present[j] == 0) continue;
      if ((i % 2) == (j % 2)) continue;  // one odd, one even
      if (!(w.ParamA[i] == w.ParamA[j])) continue;
      if (!(w.ParamB[i] == w.ParamB[j])) continue;
      if (!close(w.PosX, i, j)) continue;
      if (!close(w.PosY, i, j)) continue;
      if (!close(w.PosZ, i, j)) continue;
      present[i] = 0;
      present[j] = 0;
    }
  }
  w.Present = present;
}

}  // namespace corvanta
