/*
 * Keeps a run as its start world plus a whole world for each detected change, and steps through it
 * again on replay. Begin comes first; BeforeStep and AfterStep then bracket each step and share
 * last_, which the one compares with the world and the other renews. Until Begin, both return at
 * once.
 */
#include "core/run_record.h"

#include <cstring>

#include "core/integrators/stepper.h"
#include "core/run_step.h"
#include "core/world_history.h"

namespace corvanta {

namespace {

// The ten bytes of an extended real (the storage's other bytes are padding).
bool SameReals(const SlotArray<Real>& a, const SlotArray<Real>& b) {
  // Equal bytes settle the matter quickly; a mismatch may lie in the padding alone, so it only
  // leads to the comparison slot by slot.
  if (std::memcmp(&a, &b, sizeof a) == 0) return true;
  for (int i = 0; i <= MaxPondons; ++i)
    if (!SameRealBits(a[i], b[i])) return false;
  return true;
}

}  // namespace

void RunRecord::Take(Slice& s, const WorldState& w) {
  s.PondonCount = w.PondonCount;
  s.StepCount = w.StepCount;
  s.AnnDistance = w.AnnDistance;
  s.TimeStep = w.TimeStep;
  s.SimulatedTime = w.SimulatedTime;
  s.AnnOn = w.AnnOn;
  s.Present = w.Present;
  for (std::size_t k = 0; k < s.Reals.size(); ++k) s.Reals[k] = w.*kSliceReals[k];
}

bool RunRecord::SameSlice(const Slice& a, const WorldState& w) {
  if (a.PondonCount != w.PondonCount || a.StepCount != w.StepCount || a.AnnOn != w.AnnOn ||
      !SameRealBits(a.AnnDistance, w.AnnDistance) || !SameRealBits(a.TimeStep, w.TimeStep) ||
      !SameRealBits(a.SimulatedTime, w.SimulatedTime) || !(a.Present == w.Present))
    return false;
  for (std::size_t k = 0; k < a.Reals.size(); ++k)
    if (!SameReals(a.Reals[k], w.*kSliceReals[k])) return false;
  return true;
}

void RunRecord::Begin(const WorldState& w, Formula f, const StepChoice& choice) {
  active_ = true;
  start_ = w;
  startLaw_ = law_ = f;
  startChoice_ = choice_ = choice;
  Take(last_, w);
  steps_ = 0;
  changes_.clear();
}

void RunRecord::Clear() {
  active_ = false;
  steps_ = 0;
  changes_.clear();
  // Each change holds a whole world, so the vector's capacity is asked to be given back too.
  changes_.shrink_to_fit();
}

void RunRecord::BeforeStep(const WorldState& w, Formula f, const StepChoice& choice) {
  if (!active_) return;
  if (f == law_ && SameChoice(choice, choice_) && SameSlice(last_, w)) return;
  law_ = f;
  choice_ = choice;
  // If the step then fails, AfterStep does not run, and the next BeforeStep compares with this
  // slice.
  Take(last_, w);
  // Overwriting keeps the Steps in changes_ strictly ascending, at most one change for each.
  if (!changes_.empty() && changes_.back().Step == steps_) {
    // Two changes before the same step: the later one holds.
    changes_.back().Law = f;
    changes_.back().Choice = choice;
    changes_.back().World = w;
    return;
  }
  changes_.push_back({steps_, f, choice, w});
}

void RunRecord::AfterStep(const WorldState& w) {
  if (!active_) return;
  ++steps_;
  Take(last_, w);
}

std::int64_t ReplayRun(const RunRecord& r, WorldState& w,
                       const std::function<bool(std::int64_t, const WorldState&)>& visit) {
  RestoreSimulation(w, r.Start());
  Formula law = r.StartLaw();
  Stepper stepper(r.StartChoice());
  if (!visit(0, w)) return 0;
  auto change = r.Changes().begin();
  for (std::int64_t k = 0; k < r.Steps(); ++k) {
    // A change with Step 3 is applied at k = 3, after three replayed steps and before the fourth.
    for (; change != r.Changes().end() && change->Step == k; ++change) {
      RestoreSimulation(w, change->World);
      law = change->Law;
      const StepChoice& c = change->Choice;
      if (c.Kind != stepper.Kind() || !SameRealBits(c.Tolerance, stepper.Tolerance())) stepper.Choose(c.Kind, c.Tolerance);
      if (c.Precision != stepper.Precision()) stepper.ChoosePrecision(c.Precision);
    }
    RunOneStep(w, law, nullptr, stepper);
    if (!visit(k + 1, w)) return k + 1;
  }
  return r.Steps();
}

}  // namespace corvanta
