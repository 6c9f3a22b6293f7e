/*
 * Splits the commentary at CR and LF and tries the lines in order until one names a formula. The
 * name must match a printed name exactly, case included, so "sp" names nothing.
 */
#include "core/commentary_formula.h"

#include <string_view>

#include "core/choice_names.h"

namespace corvanta {

namespace {

constexpr std::string_view Key = "Formula: ";

std::optional<Formula> LineFormula(std::string_view line) {
  if (line.substr(0, Key.size()) != Key) return std::nullopt;
  std::string_view name = line.substr(Key.size());
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  for (Formula f : AllFormulas)
    if (name == CommentaryFormulaName(f)) return f;
  return std::nullopt;
}

}  // namespace

const char* CommentaryFormulaName(Formula f) { return PrintedFormulaName(f); }

std::optional<Formula> CommentaryFormula(const std::string& commentary) {
  const std::string_view text(commentary);
  std::size_t start = 0;
  // With no break left, end is size() and start becomes size() + 1, which ends the loop. A CR LF
  // merely yields an extra empty line.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (const auto f = LineFormula(text.substr(start, end - start))) return f;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace corvanta
