/*
 * Searches the commentary's lines for the first that names an integrator. A line with the key but
 * an unknown name does not stop the search, so the result can hold both a Kind and the first bad
 * name.
 */
#include "core/commentary_integrator.h"

#include <string_view>

#include "core/choice_names.h"

namespace corvanta {

namespace {

constexpr std::string_view Key = "Integrator: ";

}  // namespace

CommentaryIntegratorLine CommentaryIntegrator(const std::string& commentary) {
  CommentaryIntegratorLine found;
  const std::string_view text(commentary);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Moved on before the continue below, which would otherwise test the same line forever.
    start = end + 1;
    if (line.substr(0, Key.size()) != Key) continue;
    std::string_view name = line.substr(Key.size());
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (const auto kind = IntegratorFromName(name)) {
      found.Kind = kind;
      return found;
    }
    if (!found.BadLine) found.BadName = EscapedName(name);
    found.BadLine = true;
  }
  return found;
}

}  // namespace corvanta
