#pragma once
// The one message of a step that failed, as the runner prints it and the
// Python package raises it: the step (counted from 1 in the run or call),
// then the failure, with the pair when it is known:
// "step 12: Floating point overflow (pondons 3 and 7)".

#include <cstdint>
#include <string>

#include "core/errors.h"

namespace corvanta {

// An ArithmeticError gives its Text() (the pair named); any other error of
// the core (an adaptive step that found no step size meeting its
// tolerance) its what().
std::string StepErrorText(std::int64_t step, const CorvantaError& error);

}  // namespace corvanta
