/*
 * Puts the step number before the failure's text; a dynamic_cast finds the arithmetic errors,
 * which bring their own Text().
 */
#include "core/step_error_text.h"

namespace corvanta {

std::string StepErrorText(std::int64_t step, const CorvantaError& error) {
  const auto* arithmetic = dynamic_cast<const ArithmeticError*>(&error);
  return "step " + std::to_string(step) + ": " + (arithmetic ? arithmetic->Text() : std::string(error.what()));
}

}  // namespace corvanta
