#include "app/run_watch.h"

void RunWatch::StartAfresh(bool running) {
  samples_.Clear();
  steps_ = 0;
  samples_.Add(0, world_, lastFormula_);
  if (!running) record_.Clear();
}

void RunWatch::NoteRunStart(corvanta::Formula f) {
  runStart_ = world_;
  record_.Begin(world_, f);
  lastFormula_ = f;
  if (samples_.Samples().empty()) samples_.Add(0, world_, f);
}

void RunWatch::NoteSingleStep(corvanta::Formula f) {
  if (!record_.Active()) NoteRunStart(f);
}

void RunWatch::NoteStep(corvanta::Formula f) {
  record_.AfterStep(world_);
  lastFormula_ = f;
  ++steps_;
  samples_.Add(steps_, world_, f);
}
