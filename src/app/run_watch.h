#pragma once
// What the window keeps of the run since the last fresh start (a rewind, an
// Open, Show Images, New): the world as it was when Go was last pressed, the
// states before the commands that can be undone, and the sampled quantities
// the Plot page draws and Export Run writes.

#include <cstdint>
#include <optional>

#include "core/run_samples.h"
#include "core/world_history.h"
#include "core/world_state.h"

class RunWatch {
 public:
  explicit RunWatch(const corvanta::WorldState& world) : world_(world) {}

  // The samples start again from the world as it is (step 0).
  void StartAfresh();
  // Go was pressed: the world as it is is what Back to Start brings back.
  void NoteRunStart();
  // The state before a command that can be undone (a run, the editor, the
  // velocity reset, Open).
  void NoteBeforeChange() { history_.Remember(world_); }
  // After every step of a run.
  void NoteStep();

  const std::optional<corvanta::WorldState>& RunStart() const { return runStart_; }
  corvanta::WorldHistory& History() { return history_; }
  const corvanta::RunSamples& Samples() const { return samples_; }
  // Steps since the samples started.
  std::int64_t Steps() const { return steps_; }

 private:
  const corvanta::WorldState& world_;
  std::optional<corvanta::WorldState> runStart_;
  corvanta::WorldHistory history_;
  corvanta::RunSamples samples_;
  std::int64_t steps_ = 0;
};
