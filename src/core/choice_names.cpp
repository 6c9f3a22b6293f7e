/*
 * Parsing walks AllFormulas and compares the input with each printed name, so reading and printing
 * share one spelling; a miss becomes an exception whose message quotes the escaped input.
 */
#include "core/choice_names.h"

#include <cstdio>
#include <stdexcept>

namespace corvanta {

std::string EscapedName(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Unsigned, so a byte such as 0xC3 fails the < 0x7F test and prints as \xC3 even where char is
    // signed.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      // Four characters and the terminating NUL: a newline becomes \x0A.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

std::string UnknownChoiceMessage(std::string_view what, std::string_view text,
                                 std::initializer_list<const char*> names) {
  std::string message = std::string(what) + " '" + EscapedName(text) + "': expected one of ";
  bool first = true;
  for (const char* name : names) {
    if (!first) message += ", ";
    message += name;
    first = false;
  }
  return message;
}

bool SameNameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Independent of the locale: 'S' becomes 's', and bytes outside A to Z stay as they are.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t k = 0; k < a.size(); ++k)
    if (lower(a[k]) != lower(b[k])) return false;
  return true;
}

const char* PrintedFormulaName(Formula f) { return f == Formula::Zero ? "zero" : FormulaName(f); }

std::optional<Formula> FormulaFromName(std::string_view name) {
  for (const Formula f : AllFormulas)
    if (SameNameInAnyCase(name, PrintedFormulaName(f))) return f;
  return std::nullopt;
}

Formula FormulaOrThrow(std::string_view name) {
  if (const auto f = FormulaFromName(name)) return *f;
  // This list is separate from AllFormulas, so a new formula has to be added here too.
  throw std::invalid_argument(UnknownChoiceMessage("formula", name, {"E", "P", "SE", "SP", "zero"}));
}

}  // namespace corvanta
