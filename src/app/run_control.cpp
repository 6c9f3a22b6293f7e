// Runs: the Go button, the run loop, the step display and the time-step field.
#include "app/main_window.h"

void TMainForm::GoClick() {}

void TMainForm::RunSteps(std::int32_t) {}

void TMainForm::LTimeDblClick() {}

void TMainForm::EditDTExit() {}
