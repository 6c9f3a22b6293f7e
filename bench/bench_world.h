#pragma once
// The world the benchmarks step: 48 live pondons at rest, spread over a cube
// of edge 5, with parameters drawn from a fixed seed, so every benchmark and
// every run works on the same numbers.

#include <random>

#include "core/world_state.h"

inline void PutBenchPondons(corvanta::WorldState& w) {
  using corvanta::Real;
  std::mt19937_64 rng(2024);
  auto uniform = [&](Real lo, Real hi) {
    return lo + (hi - lo) * (static_cast<Real>(rng()) / 18446744073709551616.0L);
  };
  w.PondonCount = corvanta::MaxPondons;
  for (int i = 1; i <= corvanta::MaxPondons; ++i) {
    w.Present[i] = 1;
    w.ParamA[i] = uniform(-0.6L, 0.6L);
    w.ParamB[i] = uniform(0.05L, 1.5L);
    w.PosX[i] = uniform(-2.5L, 2.5L);
    w.PosY[i] = uniform(-2.5L, 2.5L);
    w.PosZ[i] = uniform(-2.5L, 2.5L);
    w.VelV[i] = w.VelU[i] = w.VelW[i] = 0;
    corvanta::SyncSlotCopies(w, i);
  }
}
