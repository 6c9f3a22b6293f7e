#pragma once
// The integrators a run can advance the world with. `euler` is the program's
// own step, the default everywhere; the others sit beside it on the same law
// (see stepper.h), each chosen by name.

#include <optional>
#include <string>
#include <string_view>

#include "core/real.h"

namespace corvanta {

enum class Integrator {
  Euler,     // semi-implicit Euler: first order, 1 law evaluation a step
  Leapfrog,  // kick-drift-kick velocity Verlet: second order, time-reversible, 1 a step
  Yoshida4,  // three leapfrog steps of Yoshida's fourth-order weights: 3 a step
  Adaptive,  // embedded Runge-Kutta 8(5,3) with step-size control: 12 a tried step
};

inline constexpr Integrator AllIntegrators[] = {Integrator::Euler, Integrator::Leapfrog, Integrator::Yoshida4,
                                                Integrator::Adaptive};

// The relative tolerance `adaptive` keeps unless told another.
inline constexpr Real DefaultTolerance = 1e-15L;

// "euler", "leapfrog", "yoshida4", "adaptive": how every program prints it.
const char* IntegratorName(Integrator kind);

// The integrator a name stands for, in any case ("Leapfrog", "YOSHIDA4");
// nothing for any other text.
std::optional<Integrator> IntegratorFromName(std::string_view name);

// The integrator a name stands for, or std::invalid_argument whose message
// names the text as given (escaped where it is not printable) and the names
// taken: "integrator 'rk4': expected one of euler, leapfrog, yoshida4, adaptive".
Integrator IntegratorOrThrow(std::string_view name);

// The law evaluations one step makes (a tried step, for `adaptive`).
int LawEvaluationsPerStep(Integrator kind);

}  // namespace corvanta
