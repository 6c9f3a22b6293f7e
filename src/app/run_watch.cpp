#include "app/run_watch.h"

void RunWatch::StartAfresh(bool running) {
  samplePending_ = false;
  samples_.Clear();
  if (!running) record_.Clear();
}

void RunWatch::NoteRunStart(corvanta::Formula f, const corvanta::StepChoice& choice) {
  MeasurePendingSample();
  runStart_ = world_;
  record_.Begin(world_, f, choice);
  lastFormula_ = f;
  // The world at Go is the first sample, under the formula the run starts
  // with (the energy depends on it).
  if (samples_.Samples().empty()) samples_.Add(world_.StepCount, world_, f);
}

bool RunWatch::NoteSingleStep(corvanta::Formula f, const corvanta::StepChoice& choice) {
  if (record_.Active()) return false;
  NoteRunStart(f, choice);
  return true;
}

void RunWatch::NoteStep(corvanta::Formula f) {
  record_.AfterStep(world_);
  lastFormula_ = f;
  samplePending_ = true;
}

void RunWatch::MeasurePendingSample() const {
  if (!samplePending_) return;
  samples_.Add(world_.StepCount, world_, lastFormula_);
  samplePending_ = false;
}
