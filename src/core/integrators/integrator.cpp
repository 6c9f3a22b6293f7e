/*
 * Ties each integrator to its printed name and to its cost in law evaluations. Reading a name goes
 * through IntegratorName, so both directions share one spelling; the list in the error message is
 * separate and has to match it.
 */
#include "core/integrators/integrator.h"

#include <stdexcept>

#include "core/choice_names.h"

namespace corvanta {

const char* IntegratorName(Integrator kind) {
  switch (kind) {
    case Integrator::Euler: return "euler";
    case Integrator::Leapfrog: return "leapfrog";
    case Integrator::Yoshida4: return "yoshida4";
    case Integrator::Adaptive: return "adaptive";
  }
  return "?";
}

std::optional<Integrator> IntegratorFromName(std::string_view name) {
  for (const Integrator kind : AllIntegrators)
    if (SameNameInAnyCase(name, IntegratorName(kind))) return kind;
  return std::nullopt;
}

Integrator IntegratorOrThrow(std::string_view name) {
  if (const auto kind = IntegratorFromName(name)) return *kind;
  throw std::invalid_argument(
      UnknownChoiceMessage("integrator", name, {"euler", "leapfrog", "yoshida4", "adaptive"}));
}

int LawEvaluationsPerStep(Integrator kind) {
  switch (kind) {
    case Integrator::Euler: return 1;
    case Integrator::Leapfrog: return 1;
    case Integrator::Yoshida4: return 3;
    // Eleven stages and the accelerations at the accepted end. A rejected try adds 11, so one
    // rejection makes 23.
    case Integrator::Adaptive: return 12;
  }
  return 1;
}

}  // namespace corvanta
