#pragma once
// One step of a run under the integrator chosen for it. Every program steps
// through this: the window's run and Step, the runner, the Python package.
//
// What an integrator keeps from one step to the next (the accelerations at
// the world's positions, which leapfrog, yoshida4 and adaptive start their
// next step with; adaptive's next step size) is kept only while the world is
// the one the last step left: any change between steps to the positions,
// velocities, parameters, live slots, the time step or the formula drops it,
// and the next step computes afresh, with the same bits.

#include <cstdint>
#include <limits>

#include "core/accelerations.h"
#include "core/double_path/double_law.h"
#include "core/formula.h"
#include "core/integrators/integrator.h"
#include "core/real.h"
#include "core/side_work.h"
#include "core/world_state.h"

namespace corvanta {

class StepThreads;

// The precision a step computes in: the program's 80 bits, or double (the
// exploration path of double_path/: the world converted to double for the
// step and back, exactly, after it; one thread).
enum class StepPrecision { Extended, Double };

// How a run steps: the integrator, adaptive's tolerance, the precision.
struct StepChoice {
  Integrator Kind = Integrator::Euler;
  Real Tolerance = DefaultTolerance;
  StepPrecision Precision = StepPrecision::Extended;
};
// The same choice (the tolerances compared bit for bit).
bool SameChoice(const StepChoice& a, const StepChoice& b);
// As a run's metadata names the precision: "80-bit" or "double".
const char* PrecisionName(StepPrecision precision);

class Stepper {
 public:
  explicit Stepper(Integrator kind = Integrator::Euler, Real tolerance = DefaultTolerance,
                   StepPrecision precision = StepPrecision::Extended);
  explicit Stepper(const StepChoice& c) : Stepper(c.Kind, c.Tolerance, c.Precision) {}

  Integrator Kind() const { return kind_; }
  // adaptive's relative tolerance (the others ignore it).
  Real Tolerance() const { return tolerance_; }
  // Another integrator (or tolerance) from the next step on; forgets what
  // was kept, and the count of rejected steps starts again.
  void Choose(Integrator kind, Real tolerance = DefaultTolerance);
  StepPrecision Precision() const { return precision_; }
  StepChoice Choice() const { return {kind_, tolerance_, precision_}; }
  // Steps in this precision from the next on; forgets what was kept.
  void ChoosePrecision(StepPrecision precision);

  // One step of w under f, from the current positions and velocities (euler:
  // from the next-step arrays, as it always has), on the threads where given.
  // Returns the step's size: dt for the fixed-step integrators, the accepted
  // step size for adaptive, which takes dt as its first and largest and ends
  // the step after at most `longest` (a run's end at t = T), > 0. The world
  // then stands as after any step: the next-step and drawing arrays equal to
  // the current ones, annihilation done where it is on. An ArithmeticError
  // leaves w as it was before the step. side is done once before the step
  // writes anything of w. The world's TimeStep is never changed. In double,
  // a world double cannot hold throws DoubleRangeError and a machine without
  // the double path's target DoubleTargetError, before anything changes.
  Real Step(WorldState& w, Formula f, StepThreads* threads, SideWork side = {},
            Real longest = std::numeric_limits<Real>::infinity());

  // The size the next step is tried with: dt, or adaptive's next step size.
  Real NextStepSize(const WorldState& w, Formula f) const;
  // adaptive's steps tried and rejected since the integrator was chosen.
  std::int64_t RejectedSteps() const { return rejected_; }

  // Forgets what was kept (the next step computes afresh).
  void Forget() { kept_ = false; }

 private:
  // What the world was when the kept values were computed.
  struct WorldPrint {
    SlotArray<Real> X, Y, Z, V, U, W, A, B;
    SlotArray<FlagByte> Present;
    std::int32_t PondonCount = 0;
    Real TimeStep = 0;
    Formula Law = Formula::E;
    static WorldPrint Of(const WorldState& w, Formula f);
    bool operator==(const WorldPrint& o) const;
  };
  bool KeptFor(const WorldState& w, Formula f) const;
  Real StepInDouble(WorldState& w, Formula f, SideWork side, Real longest);

  Integrator kind_;
  Real tolerance_;
  StepPrecision precision_;
  bool kept_ = false;  // atStart_ and nextSize_ hold for print_
  WorldPrint print_;
  Accelerations atStart_{};  // at the world's current positions
  Real nextSize_ = 0;        // adaptive's next step size
  DoubleAccelerations atStartInDouble_{};  // the same, for a double step
  double nextSizeInDouble_ = 0;
  std::int64_t rejected_ = 0;
};

}  // namespace corvanta
