#pragma once
// Worlds for tests: live pondons placed in the slots named, every other slot
// empty, each slot between two steps (next-step and drawing arrays equal to
// the current ones).

#include <vector>

#include "core/real.h"
#include "core/world_state.h"

namespace corvanta::test {

// One live pondon: slot, position, velocity, parameters.
struct TestPondon {
  int Slot;
  Real X, Y, Z;
  Real V = 0, U = 0, W = 0;
  Real A = 1, B = 1;
};

// Exactly these live slots (all others absent) among 48, the copies in step.
inline void PlacePondons(WorldState& w, const std::vector<TestPondon>& pondons) {
  w.PondonCount = MaxPondons;
  for (int i = 1; i <= MaxPondons; ++i) w.Present[i] = 0;
  for (const TestPondon& p : pondons) {
    const int i = p.Slot;
    w.Present[i] = 1;
    w.ParamA[i] = p.A;
    w.ParamB[i] = p.B;
    w.PosX[i] = p.X;
    w.PosY[i] = p.Y;
    w.PosZ[i] = p.Z;
    w.VelV[i] = p.V;
    w.VelU[i] = p.U;
    w.VelW[i] = p.W;
    SyncSlotCopies(w, i);
  }
}

// A fresh world holding the pondons, with the time step and annihilation
// distance given (annihilation off).
inline WorldState MakeWorld(const std::vector<TestPondon>& pondons, Real timeStep = 0.01L,
                            Real annDistance = 0.01L) {
  WorldState w;
  w.TimeStep = timeStep;
  w.AnnDistance = annDistance;
  PlacePondons(w, pondons);
  return w;
}

}  // namespace corvanta::test
