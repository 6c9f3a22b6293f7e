#include "app/run_watch.h"

void RunWatch::StartAfresh(bool running) {
  samplePending_ = false;
  pendingEnergy_.reset();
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
  pendingEnergy_.reset();
}

void RunWatch::MeasurePendingEnergy(corvanta::WorkerPool& pool, int threads) {
  // On two threads the side work is as fast: while the window's thread
  // measures the energy there, the other does the whole step, which takes
  // about as long (window_run_bench, docs/performance.md).
  if (threads < FewestThreadsForEnergy) return;
  if (!samplePending_ || pendingEnergy_ || !samples_.MeasuresEnergy(world_.StepCount, lastFormula_)) return;
  pendingEnergy_ = corvanta::RunEnergy(world_, lastFormula_, pool, threads);
}

void RunWatch::MeasurePendingSample() const {
  if (!samplePending_) return;
  if (pendingEnergy_)
    samples_.Add(world_.StepCount, world_, lastFormula_, *pendingEnergy_);
  else
    samples_.Add(world_.StepCount, world_, lastFormula_);
  samplePending_ = false;
  pendingEnergy_.reset();
}
