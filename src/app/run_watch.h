#pragma once
// What the window keeps of the run since the last fresh start (a rewind, an
// Open, Show Images, New): the world as it was when Go was last pressed, the
// record of the run from then on (for Export Run's replay), the states
// before the commands that can be undone, and the sampled quantities the
// Plot page draws, from the world at Go on, numbered by the world's
// StepCount as the status bar numbers them.

#include <cstdint>
#include <optional>

#include "core/formula.h"
#include "core/run_record.h"
#include "core/run_samples.h"
#include "core/worker_pool.h"
#include "core/world_history.h"
#include "core/world_state.h"

class RunWatch {
 public:
  explicit RunWatch(const corvanta::WorldState& world) : world_(world) {}

  // The samples are forgotten (the next Go or step measures the world
  // again); the record ends, unless a run is in progress: then the fresh
  // world is a change of the run's record.
  void StartAfresh(bool running);
  // Go was pressed, or Step with no record: the world as it is is what Back
  // to Start brings back and what the record starts from.
  void NoteRunStart(corvanta::Formula f, const corvanta::StepChoice& choice = {});
  // Step (F10) while stopped: it starts a record only where none is kept;
  // true when it did.
  bool NoteSingleStep(corvanta::Formula f, const corvanta::StepChoice& choice = {});
  // The state before a command that can be undone (a run, the editor, the
  // velocity reset, Open).
  void NoteBeforeChange() {
    MeasurePendingSample();
    history_.Remember(world_);
  }
  // Around every step of a run or of Step, with the step's formula. The
  // step's sample is measured when it is next needed: before the next step
  // (while that step's threads work), before a change, or when the samples
  // are read.
  void NoteBeforeStep(corvanta::Formula f, const corvanta::StepChoice& choice = {}) {
    record_.BeforeStep(world_, f, choice);
    MeasurePendingSample();
  }
  void NoteStep(corvanta::Formula f);
  // Before a step, outside its threads' job (not its side work): where the
  // step's sample, measured in the step's side work, is to measure the
  // energy (a bucket's first step), the energy is measured now on `threads`
  // of pool's threads, the step's, when they are FewestThreadsForEnergy or
  // more. The energy's bits are those of one thread; the rest of the sample
  // stays the side work's.
  static constexpr int FewestThreadsForEnergy = 3;
  void MeasurePendingEnergy(corvanta::WorkerPool& pool, int threads);

  const std::optional<corvanta::WorldState>& RunStart() const { return runStart_; }
  corvanta::WorldHistory& History() { return history_; }
  const corvanta::RunSamples& Samples() const {
    MeasurePendingSample();
    return samples_;
  }
  const corvanta::RunRecord& Record() const { return record_; }

 private:
  // The sample of the last step, if it is still to be measured.
  void MeasurePendingSample() const;

  const corvanta::WorldState& world_;
  std::optional<corvanta::WorldState> runStart_;
  corvanta::WorldHistory history_;
  // Completed on reading (MeasurePendingSample): the world has not changed since the step.
  mutable corvanta::RunSamples samples_;
  mutable bool samplePending_ = false;
  // The pending sample's energy, measured ahead (MeasurePendingEnergy).
  mutable std::optional<corvanta::Real> pendingEnergy_;
  corvanta::RunRecord record_;
  corvanta::Formula lastFormula_ = corvanta::Formula::E;  // of the last step
};
