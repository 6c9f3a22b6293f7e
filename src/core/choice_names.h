#pragma once
// The one rule for the names a user chooses a formula or an integrator by,
// on the runner's command line, in Python, in a sweep's plan: taken in any
// case, printed one way, and an unknown one named back as it was given.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/formula.h"

namespace corvanta {

// The text with every byte that is not printable ASCII (a NUL, a control, a
// byte of a multibyte character) as \xNN and a backslash as \\, so a message
// shows all of it.
std::string EscapedName(std::string_view text);

// "WHAT 'TEXT': expected one of A, B, C", TEXT escaped.
std::string UnknownChoiceMessage(std::string_view what, std::string_view text,
                                 std::initializer_list<const char*> names);

// Whether a and b are the same name, ignoring the case of ASCII letters.
bool SameNameInAnyCase(std::string_view a, std::string_view b);

// "E", "P", "SE", "SP", "zero": how the programs print a formula.
const char* PrintedFormulaName(Formula f);

// The formula a name stands for, in any case; nothing for any other text.
std::optional<Formula> FormulaFromName(std::string_view name);

// The same, or std::invalid_argument with UnknownChoiceMessage("formula", ...).
Formula FormulaOrThrow(std::string_view name);

}  // namespace corvanta
