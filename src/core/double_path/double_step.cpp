#include "core/double_path/double_step.h"

#include <cmath>

#include "core/annihilation.h"
#include "core/arithmetic_check.h"
#include "core/double_path/double_law.h"
#include "core/live_pondons.h"
#include "core/run_step.h"

namespace corvanta {

namespace {

bool Finite(double v) { return std::isfinite(v); }

// The live slots' new velocities and positions from the accelerations;
// false when any of them or any acceleration is not finite.
bool Advance(const DoubleWorld& d, const DoubleAccelerations& a, DoubleWorld& next) {
  const double dt = d.TimeStep;
  bool sound = true;
  for (const int i : LivePondons(d.Present, d.PondonCount)) {
    next.V[i] = d.V[i] + a.X[i] * dt;
    next.X[i] = d.X[i] + next.V[i] * dt;
    sound = sound && Finite(a.X[i]) && Finite(next.V[i]) && Finite(next.X[i]);
    if (!MovesAlongYZ(i)) continue;
    next.U[i] = d.U[i] + a.Y[i] * dt;
    next.Y[i] = d.Y[i] + next.U[i] * dt;
    next.W[i] = d.W[i] + a.Z[i] * dt;
    next.Z[i] = d.Z[i] + next.W[i] * dt;
    sound = sound && Finite(a.Y[i]) && Finite(next.U[i]) && Finite(next.Y[i]) && Finite(a.Z[i]) &&
            Finite(next.W[i]) && Finite(next.Z[i]);
  }
  return sound;
}

// Velocity first, then the position, each result checked as the 80-bit
// step checks it (the flags, then the position being finite).
void AdvanceAxis(double a, double dt, double& vel, double& pos) {
  vel = vel + a * dt;
  pos = pos + vel * dt;
  CheckArithmeticResult(pos);
}

// The annihilation of the stepped world; an error puts the world before the
// step back and goes on.
void AnnihilateOrPutBack(DoubleWorld& d, const DoubleWorld& before) {
  if (d.AnnOn == 0) return;
  try {
    AnnihilateDouble(d);
  } catch (...) {
    d = before;
    throw;
  }
}

}  // namespace

void DoubleStepReference(DoubleWorld& d, Formula f) {
  const DoubleWorld before = d;
  DoubleWorld next = d;
  const DoublePositions at{before.X, before.Y, before.Z};
  for (const int i : LivePondons(d.Present, d.PondonCount)) {
    const double a = DoubleAccel(before, at, i, Axis::X, f);
    AdvanceAxis(a, d.TimeStep, next.V[i], next.X[i]);
  }
  for (const int i : LivePondons(d.Present, d.PondonCount, FirstSlotWithYZ)) {
    const double ay = DoubleAccel(before, at, i, Axis::Y, f);
    AdvanceAxis(ay, d.TimeStep, next.U[i], next.Y[i]);
    const double az = DoubleAccel(before, at, i, Axis::Z, f);
    AdvanceAxis(az, d.TimeStep, next.W[i], next.Z[i]);
  }
  d = next;
  AnnihilateOrPutBack(d, before);
}

void DoubleStep(DoubleWorld& d, Formula f) {
  DoubleAccelerations a;
  DoubleWorld next = d;
  if (!TryDoubleAccelerations(d, {d.X, d.Y, d.Z}, f, a) || !Advance(d, a, next)) {
    // The straightforward step raises the law's own error (or, should it
    // find none, makes the step itself).
    DoubleStepReference(d, f);
    return;
  }
  const DoubleWorld before = d;
  d = next;
  AnnihilateOrPutBack(d, before);
}

void AnnihilateDouble(DoubleWorld& d) {
  d.Present = AnnihilatedPresent(d.Present, HeldToSlots(d.PondonCount), d.AnnDistance, d.A, d.B, d.X, d.Y, d.Z);
}

void AdvanceStepDouble(WorldState& w, Formula f) {
  RequireDoubleTarget();
  DoubleWorld d = ToDoubleWorld(w);
  DoubleStep(d, f);
  FromDoubleWorld(d, w);
}

std::int64_t AdvanceStepsDouble(WorldState& w, Formula f, std::int64_t steps) {
  RequireDoubleTarget();
  DoubleWorld d = ToDoubleWorld(w);
  const Real dt = w.TimeStep;
  std::int64_t done = 0;
  try {
    for (; done < steps; ++done) {
      DoubleStep(d, f);
      CountStep(w, dt);
    }
  } catch (...) {
    FromDoubleWorld(d, w);
    throw;
  }
  FromDoubleWorld(d, w);
  return done;
}

}  // namespace corvanta
