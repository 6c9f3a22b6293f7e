#include "core/number_shortening.h"

#include <optional>

namespace corvanta {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number text taken apart: [-]whole[sep fraction][E exponent].
struct NumberParts {
  bool Negative = false;
  std::string_view Whole;
  std::string_view Fraction;
  std::string_view Exponent;  // with its "E", empty in fixed notation
};

std::optional<NumberParts> Split(std::string_view t, char separator) {
  NumberParts p;
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') {
    p.Negative = true;
    ++i;
  }
  const std::size_t wholeStart = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  p.Whole = t.substr(wholeStart, i - wholeStart);
  if (p.Whole.empty()) return std::nullopt;
  if (i < t.size() && t[i] == separator) {
    const std::size_t start = ++i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    p.Fraction = t.substr(start, i - start);
  }
  if (i < t.size() && t[i] == 'E') {
    const std::size_t start = i++;
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    if (i == digits) return std::nullopt;
    p.Exponent = t.substr(start, i - start);
  }
  if (i != t.size()) return std::nullopt;
  return p;
}

// sign + lead + [separator + as many of `rest` as the budget leaves] + tail;
// the separator only when a digit follows it. Counts the digits of `rest` kept.
std::string Cut(bool negative, std::string_view lead, std::string_view rest,
                std::string_view tail, std::size_t budget, char separator, std::size_t& kept) {
  std::string out = negative ? "-" : "";
  out += lead;
  const std::size_t used = out.size() + tail.size();
  kept = 0;
  if (!rest.empty() && used + 2 <= budget) {
    kept = rest.size() < budget - used - 1 ? rest.size() : budget - used - 1;
    out += separator;
    out += rest.substr(0, kept);
  }
  out += tail;
  return out;
}

std::size_t SignificantDigits(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? 0 : digits.size() - first;
}

}  // namespace

std::string ShortenNumberText(std::string_view text, std::size_t budget, char separator) {
  if (text.size() <= budget) return std::string(text);
  const std::optional<NumberParts> parts = Split(text, separator);
  if (!parts) return std::string(text);
  const NumberParts& p = *parts;
  std::size_t kept = 0;

  if (!p.Exponent.empty())
    return Cut(p.Negative, p.Whole, p.Fraction, p.Exponent, budget, separator, kept);

  // Fixed notation: cut after the separator, if the integer part fits and
  // a significant digit is left.
  std::optional<std::string> fixed;
  std::size_t fixedDigits = 0;
  if (p.Negative + p.Whole.size() <= budget) {
    fixed = Cut(p.Negative, p.Whole, p.Fraction, {}, budget, separator, kept);
    fixedDigits = SignificantDigits(std::string(p.Whole) + std::string(p.Fraction.substr(0, kept)));
    if (fixedDigits == 0) fixed.reset();
  }

  // The same digits as d.ddd x 10^e.
  const std::string digits = std::string(p.Whole) + std::string(p.Fraction);
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return fixed ? *fixed : std::string(text);  // a zero
  const long exponent = static_cast<long>(p.Whole.size()) - 1 - static_cast<long>(first);
  const std::string tail = "E" + std::to_string(exponent);
  const std::string_view significant = std::string_view(digits).substr(first);
  const std::string scientific = Cut(p.Negative, significant.substr(0, 1), significant.substr(1),
                                     tail, budget, separator, kept);
  if (fixed && fixedDigits >= 1 + kept) return *fixed;
  return scientific;
}

}  // namespace corvanta
