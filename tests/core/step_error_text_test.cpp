// The step-error message that the runner prints and the Python package
// raises: the step, the failure, the pair lower first when known.
#include "core/step_error_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace corvanta {
namespace {

TEST(StepErrorText, NamesTheStepTheFailureAndThePair) {
  const struct {
    std::int64_t Step;
    std::function<void()> Fail;
    const char* Text;
  } cases[] = {
      {12, [] { throw ArithmeticError("Floating point overflow", 7, 3); },
       "step 12: Floating point overflow (pondons 3 and 7)"},
      {1, [] { throw ArithmeticError("Floating point division by zero"); }, "step 1: Floating point division by zero"},
      {INT64_MAX, [] { throw ArithmeticError("Invalid floating point operation", 48, 47); },
       "step 9223372036854775807: Invalid floating point operation (pondons 47 and 48)"},
      {5, [] { throw CorvantaError("no step size meets the tolerance 1e-12 at t = 0.5"); },
       "step 5: no step size meets the tolerance 1e-12 at t = 0.5"},
  };
  for (const auto& c : cases) {
    try {
      c.Fail();
    } catch (const CorvantaError& e) {  // caught as the runner and the package catch it
      EXPECT_EQ(StepErrorText(c.Step, e), c.Text);
    }
  }
}

}  // namespace
}  // namespace corvanta
