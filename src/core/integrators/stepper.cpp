/*
 * Advances the world by one step in the chosen precision and keeps the end accelerations for the
 * next. Apart from Euler, which is passed on to its own routines, a step works on copies: it
 * reuses or computes the starting accelerations, moves a phase, writes the result back with
 * annihilation, then records a print of the world. The kept values count only while that print
 * still matches.
 */
#include "core/integrators/stepper.h"

#include "core/double_path/double_step.h"
#include "core/double_path/double_world.h"
#include "core/integrators/steps.h"
#include "core/step_commit.h"

namespace corvanta {

namespace {

// Runs over slots 1 to MaxPondons, live or not, so a change in an empty slot also counts as a
// difference.
bool SameBits(const SlotArray<Real>& a, const SlotArray<Real>& b) {
  for (int i = 1; i <= MaxPondons; ++i)
    if (!SameRealBits(a[i], b[i])) return false;
  return true;
}

}  // namespace

Stepper::WorldPrint Stepper::WorldPrint::Of(const WorldState& w, Formula f) {
  return {w.PosX, w.PosY, w.PosZ, w.VelV, w.VelU, w.VelW, w.ParamA, w.ParamB,
          w.Present, w.PondonCount, w.TimeStep, f};
}

bool Stepper::WorldPrint::operator==(const WorldPrint& o) const {
  return SameBits(X, o.X) && SameBits(Y, o.Y) && SameBits(Z, o.Z) && SameBits(V, o.V) && SameBits(U, o.U) &&
         SameBits(W, o.W) && SameBits(A, o.A) && SameBits(B, o.B) && Present == o.Present &&
         PondonCount == o.PondonCount && SameRealBits(TimeStep, o.TimeStep) && Law == o.Law;
}

bool SameChoice(const StepChoice& a, const StepChoice& b) {
  return a.Kind == b.Kind && SameRealBits(a.Tolerance, b.Tolerance) && a.Precision == b.Precision;
}

const char* PrecisionName(StepPrecision precision) {
  return precision == StepPrecision::Double ? "double" : "80-bit";
}

Stepper::Stepper(Integrator kind, Real tolerance, StepPrecision precision)
    : kind_(kind), tolerance_(tolerance), precision_(precision) {}

// The 80-bit and double accelerations have separate fields but share kept_ and print_. Without the
// reset, a switch could accept the other precision's fields as current when they were never filled
// for this world.
void Stepper::ChoosePrecision(StepPrecision precision) {
  precision_ = precision;
  kept_ = false;
}

void Stepper::Choose(Integrator kind, Real tolerance) {
  kind_ = kind;
  tolerance_ = tolerance;
  kept_ = false;
  rejected_ = 0;
}

bool Stepper::KeptFor(const WorldState& w, Formula f) const {
  return kept_ && print_ == WorldPrint::Of(w, f);
}

Real Stepper::NextStepSize(const WorldState& w, Formula f) const {
  return kind_ == Integrator::Adaptive && KeptFor(w, f) ? nextSize_ : w.TimeStep;
}

Real Stepper::Step(WorldState& w, Formula f, StepThreads* threads, SideWork side, Real longest) {
  if (precision_ == StepPrecision::Double) return StepInDouble(w, f, side, longest);
  const Real dt = w.TimeStep;
  if (kind_ == Integrator::Euler) {
    EulerStep(w, f, threads, side);
    return dt;
  }
  side();
  const Law law{w, f, threads};
  if (!KeptFor(w, f)) {
    // The evaluation writes straight into atStart_. If it throws, the old print must not vouch for
    // half-written values should the world return to its earlier state.
    kept_ = false;
    ComputeAccelerations(w, {w.PosX, w.PosY, w.PosZ}, f, threads, atStart_);
    nextSize_ = dt;
  }
  // Nothing of w changes until the phase is whole: an error leaves w as it was.
  Phase p = PhaseOfWorld(w);
  // The step changes copies of the accelerations, size and count, so one that throws leaves the
  // members as they were for another attempt.
  Accelerations a = atStart_;
  Real size = nextSize_;
  std::int64_t rejected = rejected_;
  Real taken = dt;
  switch (kind_) {
    case Integrator::Euler: break;
    case Integrator::Leapfrog: LeapfrogStep(law, p, a, dt); break;
    case Integrator::Yoshida4: Yoshida4Step(law, p, a, dt); break;
    // With dt 0.01, longest 0.002 and an error of zero, the step takes 0.002 and proposes 0.002·6
    // = 0.012, held to 0.01. A short last step therefore does not limit the following one to
    // 0.002.
    case Integrator::Adaptive: taken = AdaptiveStep(law, p, a, size, dt, longest, tolerance_, rejected); break;
  }
  rejected_ = rejected;
  // Copied before the commit, which may clear slots, so the two sets can be compared afterwards.
  const SlotArray<FlagByte> present = w.Present;
  IntoNextStep(p, w);
  CommitNextStep(w);
  // Annihilation takes slots away: the accelerations were the old set's.
  kept_ = w.Present == present;
  atStart_ = a;
  nextSize_ = size;
  // Taken after the commit, since this is the world the next call will find. It holds the world's
  // dt, not the size adaptive took.
  print_ = WorldPrint::Of(w, f);
  return taken;
}

Real Stepper::StepInDouble(WorldState& w, Formula f, SideWork side, Real longest) {
  const Real dt = w.TimeStep;
  if (kind_ == Integrator::Euler) {
    side();
    AdvanceStepDouble(w, f);
    return dt;
  }
  // The target check and the conversion can throw, so both come before the side work and before
  // any change to w.
  RequireDoubleTarget();
  DoubleWorld d = ToDoubleWorld(w);
  side();
  const DoubleLaw law{d, f};
  if (!KeptFor(w, f)) {
    kept_ = false;
    ComputeDoubleAccelerations(d, {d.X, d.Y, d.Z}, f, atStartInDouble_);
    nextSizeInDouble_ = d.TimeStep;
  }
  // Nothing of w changes until the step is whole: an error leaves w as it was.
  PhaseOf<double> p{d.X, d.Y, d.Z, d.V, d.U, d.W};
  DoubleAccelerations a = atStartInDouble_;
  double size = nextSizeInDouble_;
  std::int64_t rejected = rejected_;
  // Fixed steps return dt as the double world holds it, the size they really moved by.
  double taken = d.TimeStep;
  switch (kind_) {
    case Integrator::Euler: break;
    case Integrator::Leapfrog: LeapfrogStep(law, p, a, d.TimeStep); break;
    case Integrator::Yoshida4: Yoshida4Step(law, p, a, d.TimeStep); break;
    case Integrator::Adaptive:
      taken = AdaptiveStep(law, p, a, size, d.TimeStep, longest, tolerance_, rejected);
      break;
  }
  rejected_ = rejected;
  d.X = p.X, d.Y = p.Y, d.Z = p.Z, d.V = p.V, d.U = p.U, d.W = p.W;
  const SlotArray<FlagByte> present = d.Present;
  // Annihilation is done on the double copy, so w is first written by the conversion back.
  AnnihilateDouble(d);
  FromDoubleWorld(d, w);
  kept_ = d.Present == present;
  atStartInDouble_ = a;
  nextSizeInDouble_ = size;
  print_ = WorldPrint::Of(w, f);
  return taken;
}

}  // namespace corvanta
