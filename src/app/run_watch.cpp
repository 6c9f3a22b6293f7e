#include "app/run_watch.h"

void RunWatch::StartAfresh(bool running) {
  samplePending_ = false;
  samples_.Clear();
  steps_ = 0;
  samples_.Add(0, world_, lastFormula_);
  if (!running) record_.Clear();
}

void RunWatch::NoteRunStart(corvanta::Formula f, corvanta::Integrator kind, corvanta::Real tolerance) {
  runStart_ = world_;
  record_.Begin(world_, f, kind, tolerance);
  lastFormula_ = f;
  if (steps_ == 0) {
    // Step 0 measured again under the formula the run starts with (the
    // energy depends on it).
    samples_.Clear();
    samples_.Add(0, world_, f);
  }
}

bool RunWatch::NoteSingleStep(corvanta::Formula f, corvanta::Integrator kind, corvanta::Real tolerance) {
  if (record_.Active()) return false;
  NoteRunStart(f, kind, tolerance);
  return true;
}

void RunWatch::NoteStep(corvanta::Formula f) {
  record_.AfterStep(world_);
  lastFormula_ = f;
  ++steps_;
  samplePending_ = true;
}

void RunWatch::MeasurePendingSample() const {
  if (!samplePending_) return;
  samples_.Add(steps_, world_, lastFormula_);
  samplePending_ = false;
}
