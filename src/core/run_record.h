#pragma once
// The record of a run: the world, the formula and the integrator (with
// adaptive's tolerance) and precision when it began, and every change made
// between two of its steps (a new formula, integrator, precision or dt, annihilation switched, an
// editor's OK, a velocity reset, a restore) with the step at which it took
// effect. Replaying the record gives the run again, bit for
// bit: the same worlds after the same steps.
//
// Changes are found, not announced: before each step the record compares
// the world with what the record's last step left (the slots, their
// parameters, the next-step arrays, dt, annihilation, the step count) and
// the formula and the step choice with the last ones; a difference is kept as the whole world as
// it then was. The comparison and the copy after each step cost about as
// much as copying the slots once more.

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "core/formula.h"
#include "core/integrators/integrator.h"
#include "core/integrators/stepper.h"
#include "core/world_state.h"

namespace corvanta {

class RunRecord {
 public:
  struct Change {
    std::int64_t Step = 0;  // steps of the record done before it: it takes effect at step Step + 1
    Formula Law = Formula::E;
    StepChoice Choice;      // the integrator, its tolerance, the precision
    WorldState World;       // the world from then on
  };

  // A record from the world as it is and the formula and step choice in force.
  void Begin(const WorldState& w, Formula f, const StepChoice& choice = {});
  void Clear();
  bool Active() const { return active_; }

  // Before a step under f and the step choice: what changed since the last
  // step is kept.
  void BeforeStep(const WorldState& w, Formula f, const StepChoice& choice = {});
  // After a step that completed (a failed step is not one).
  void AfterStep(const WorldState& w);

  std::int64_t Steps() const { return steps_; }
  const WorldState& Start() const { return start_; }
  Formula StartLaw() const { return startLaw_; }
  const StepChoice& StartChoice() const { return startChoice_; }
  const std::vector<Change>& Changes() const { return changes_; }

 private:
  // The world's slot arrays of reals that a step reads or writes, or a
  // command between steps may change: the one list of them.
  static constexpr SlotArray<Real> WorldState::* kSliceReals[] = {
      &WorldState::ParamA, &WorldState::ParamB, &WorldState::PosX, &WorldState::PosY, &WorldState::PosZ,
      &WorldState::NewX,   &WorldState::NewY,   &WorldState::NewZ, &WorldState::VelV, &WorldState::VelU,
      &WorldState::VelW,   &WorldState::NewV,   &WorldState::NewU, &WorldState::NewW, &WorldState::FigX,
      &WorldState::FigY,   &WorldState::FigZ,
  };
  // What a step reads or writes, or a command between steps may change:
  // Reals[k] is the world's array kSliceReals[k].
  struct Slice {
    std::int32_t PondonCount = 0, StepCount = 0;
    Real AnnDistance = 0, TimeStep = 0, SimulatedTime = 0;
    FlagByte AnnOn = 0;
    SlotArray<FlagByte> Present;
    std::array<SlotArray<Real>, std::size(kSliceReals)> Reals;
  };
  static void Take(Slice& into, const WorldState& w);
  static bool SameSlice(const Slice& a, const WorldState& w);

  bool active_ = false;
  WorldState start_;
  Formula startLaw_ = Formula::E;
  Formula law_ = Formula::E;  // in force at the last step
  StepChoice startChoice_, choice_;  // at the start, and in force at the last step
  Slice last_;                // what the last step left
  std::int64_t steps_ = 0;
  std::vector<Change> changes_;
};

// Replays r into w: w becomes the record's start (RestoreSimulation: the
// view stays w's), then for each of the record's steps the changes made
// before it, the step of the integrator in force on this thread (one
// Stepper for the whole replay, chosen afresh where the record's integrator
// or precision changes, as the run's was) and the count. visit(k, w) is called
// with k = 0 for the start and after each step k; when it returns false the
// replay stops. Returns the steps done. Throws what a step throws.
std::int64_t ReplayRun(const RunRecord& r, WorldState& w,
                       const std::function<bool(std::int64_t, const WorldState&)>& visit);

}  // namespace corvanta
