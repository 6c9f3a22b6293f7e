/*
 * Keeps the next-step and drawing copies of a slot equal to its position and velocity when the
 * world is changed in bulk. Slots are numbered from 1, so the counted loops leave element 0 alone.
 */
#include "core/world_state.h"

#include "core/live_pondons.h"

namespace corvanta {

void SyncNextStep(WorldState& w, int i) {
  w.NewX[i] = w.PosX[i];
  w.NewY[i] = w.PosY[i];
  w.NewZ[i] = w.PosZ[i];
  w.NewV[i] = w.VelV[i];
  w.NewU[i] = w.VelU[i];
  w.NewW[i] = w.VelW[i];
}

void SyncSlotCopies(WorldState& w, int i) {
  SyncNextStep(w, i);
  w.FigX[i] = w.PosX[i];
  w.FigY[i] = w.PosY[i];
  w.FigZ[i] = w.PosZ[i];
}

void SyncAllSlotCopies(WorldState& w) {
  for (int i = 1; i <= MaxPondons; ++i) SyncSlotCopies(w, i);
}

void ZeroVelocities(WorldState& w) {
  for (int i = 1; i <= MaxPondons; ++i) {
    w.VelV[i] = w.VelU[i] = w.VelW[i] = 0;
    w.NewV[i] = w.NewU[i] = w.NewW[i] = 0;
  }
}

void EmptyAllSlots(WorldState& w) {
  for (int i = 1; i <= MaxPondons; ++i) {
    w.Present[i] = 0;
    w.ParamA[i] = w.ParamB[i] = 0;
    w.PosX[i] = w.PosY[i] = w.PosZ[i] = 0;
    w.VelV[i] = w.VelU[i] = w.VelW[i] = 0;
    // Last, so that the zeros just written are what reach the copies.
    SyncSlotCopies(w, i);
  }
}

void ReverseVelocities(WorldState& w) {
  for (const int i : LivePondons(w)) {
    w.VelV[i] = -w.VelV[i];
    w.VelU[i] = -w.VelU[i];
    w.VelW[i] = -w.VelW[i];
    // Positions do not change here, so FigX..FigZ need no refresh.
    w.NewV[i] = w.VelV[i];
    w.NewU[i] = w.VelU[i];
    w.NewW[i] = w.VelW[i];
  }
}

}  // namespace corvanta
