#include "core/plot_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace corvanta {

namespace {

// Ticks at k * Multiple * 10^Power for the whole numbers k from First to Last.
struct Spacing {
  int Multiple = 1;  // 1, 2 or 5
  int Power = 0;
  std::int64_t First = 0, Last = -1;
  double Value() const { return Multiple * std::pow(10.0, Power); }
};

// The smallest round spacing that leaves at most maxTicks ticks inside the range.
std::optional<Spacing> ChooseSpacing(double low, double high, int maxTicks, bool integers) {
  const double span = high - low;
  int power = static_cast<int>(std::floor(std::log10(span / maxTicks)));
  if (integers) power = std::max(power, 0);
  for (int tries = 0; tries < 400; ++power, ++tries) {
    for (int m : {1, 2, 5}) {
      Spacing s{m, power};
      const double d = s.Value();
      // A tick a rounding away from the range's end counts as inside it.
      const double a = low / d, b = high / d;
      const double first = std::ceil(a - 1e-9 - std::fabs(a) * 1e-12), last = std::floor(b + 1e-9 + std::fabs(b) * 1e-12);
      if (!(std::fabs(first) < 9e15 && std::fabs(last) < 9e15)) return std::nullopt;
      if (last - first + 1 <= maxTicks) {
        s.First = static_cast<std::int64_t>(first);
        s.Last = static_cast<std::int64_t>(last);
        return s;
      }
    }
  }
  return std::nullopt;
}

// n with `decimals` digits after the point: 141400, 5 -> "1.41400".
std::string Fixed(std::int64_t n, int decimals) {
  std::string digits = std::to_string(n < 0 ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
  std::string out = n < 0 ? "-" : "";
  if (n == 0 && decimals <= 0) return "0";
  if (decimals <= 0) return out + digits + std::string(static_cast<std::size_t>(-decimals), '0');
  if (digits.size() <= static_cast<std::size_t>(decimals))
    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  return out + digits;
}

// As Fixed, with the zeros at the end of the fraction (and a lone point) dropped.
std::string Trimmed(std::int64_t n, int decimals) {
  std::string s = Fixed(n, decimals);
  if (s.find('.') == std::string::npos) return s;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

int DigitCount(std::int64_t n) {
  std::uint64_t m = n < 0 ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  int count = 1;
  while (m >= 10) {
    m /= 10;
    ++count;
  }
  return count;
}

std::int64_t FloorToMultiple(std::int64_t n, std::int64_t unit) {
  const std::int64_t q = n / unit;
  return (n % unit != 0 && n < 0 ? q - 1 : q) * unit;
}

std::string ShortText(double v) {
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
  return std::string(buffer, r.ptr);
}

}  // namespace

AxisTicks LabelledTicks(double low, double high, int maxTicks, bool integers) {
  AxisTicks t;
  if (!std::isfinite(low) || !std::isfinite(high) || low > high) return t;
  const auto s = low == high || maxTicks < 2 ? std::nullopt : ChooseSpacing(low, high, maxTicks, integers);
  if (!s) {
    t.Values.push_back(low);
    t.Labels.push_back(ShortText(low == 0 ? 0.0 : low));
    return t;
  }
  const double d = s->Value();
  // The labels count in units of 10^Power: tick k is the whole number n = k * Multiple.
  std::vector<std::int64_t> n;
  for (std::int64_t k = s->First; k <= s->Last; ++k) {
    t.Values.push_back(k == 0 ? 0.0 : static_cast<double>(k) * d);
    n.push_back(k * s->Multiple);
  }
  std::int64_t largest = 0;
  for (const std::int64_t v : n) largest = std::max<std::int64_t>(largest, v < 0 ? -v : v);
  const int significant = DigitCount(largest);
  const int p = s->Power;
  const bool plain = integers || (significant <= 6 && (p >= 0 ? significant + p <= 7 : -p <= 6));
  if (plain) {
    for (const std::int64_t v : n) t.Labels.push_back(Fixed(v, -p));
    return t;
  }
  std::string unit = p == 0 ? "" : "\u00D71e" + std::to_string(p);
  if (significant <= 6) {
    // Small or large values with few digits: counted in units of 10^p.
    for (const std::int64_t v : n) t.Labels.push_back(std::to_string(v));
    t.Note = unit;
    return t;
  }
  // Many digits that all ticks share: an offset, a multiple of a power of
  // ten larger than the ticks' span, and the rest in units of 10^p.
  std::int64_t step = 1;
  for (int k = DigitCount(n.back() - n.front()); k > 0; --k) step *= 10;
  const std::int64_t offset = FloorToMultiple(n.front(), step);
  for (const std::int64_t v : n) t.Labels.push_back(std::to_string(v - offset));
  const std::string offsetText = Trimmed(offset, -p);
  t.Note = unit + (unit.empty() ? "" : " ") + (offset < 0 ? "" : "+") + offsetText;
  return t;
}

std::vector<double> NiceTicks(double low, double high, int maxTicks, bool integers) {
  return LabelledTicks(low, high, maxTicks, integers).Values;
}

}  // namespace corvanta
