#pragma once
// The formula a commentary names. A line "Formula: SP" (one of E, P, SE, SP
// or zero, spelled so, after "Formula: " with one space) anywhere in a
// commentary names the formula its configuration is meant to run under:
// the window selects it when it opens the configuration, and the runner
// runs it when no --formula is given. The first such line counts; blanks
// after the name are allowed, anything else makes the line no such line
// ("Formula: SP-Pondons" names nothing). The configuration file itself does
// not hold a formula.

#include <optional>
#include <string>

#include "core/formula.h"

namespace corvanta {

// The formula the first "Formula: X" line of the commentary names; a line
// ends at CR or LF. nullopt when no line names one.
std::optional<Formula> CommentaryFormula(const std::string& commentary);

// The name a commentary's line gives the formula: "E", "P", "SE", "SP", "zero".
const char* CommentaryFormulaName(Formula f);

}  // namespace corvanta
