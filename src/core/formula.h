#pragma once
// The pair formula in force, chosen by the window's radio buttons or the
// runner's --formula option.

namespace corvanta {

enum class Formula { E, P, SE, SP, Zero };

inline constexpr Formula AllFormulas[] = {Formula::E, Formula::P, Formula::SE, Formula::SP,
                                          Formula::Zero};

// "E", "P", "SE", "SP" or "Zero".
constexpr const char* FormulaName(Formula f) {
  switch (f) {
    case Formula::E: return "E";
    case Formula::P: return "P";
    case Formula::SE: return "SE";
    case Formula::SP: return "SP";
    case Formula::Zero: return "Zero";
  }
  return "?";
}

}  // namespace corvanta
