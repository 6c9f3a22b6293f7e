/*
 * Passes Present by value and assigns the returned copy, so a throwing scan changes nothing.
 */
#include "core/annihilation.h"

#include "core/live_pondons.h"

namespace corvanta {

void Annihilate(WorldState& w) {
  w.Present = AnnihilatedPresent(w.Present, LastVisitedSlot(w), w.AnnDistance, w.ParamA, w.ParamB, w.PosX,
                                 w.PosY, w.PosZ);
}

}  // namespace corvanta
