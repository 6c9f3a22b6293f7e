#include "app/run_watch.h"

void RunWatch::StartAfresh() {
  samples_.Clear();
  steps_ = 0;
  samples_.Add(0, world_);
}

void RunWatch::NoteRunStart() {
  runStart_ = world_;
  if (samples_.Samples().empty()) samples_.Add(0, world_);
}

void RunWatch::NoteStep() {
  ++steps_;
  if (samples_.Wants(steps_)) samples_.Add(steps_, world_);
}
