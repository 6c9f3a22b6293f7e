#pragma once
// A number text made shorter for a cell too narrow for it: digits are taken
// off the end of the mantissa, never off its magnitude, so the shorter text
// still reads as the same number to fewer digits.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvanta {

// `text` as RealToText writes it ("-0.0162612345678901", "6.47735712814514E-16",
// "123456789012345"), cut to at most `budget` characters:
// - a text that fits, and one that is not a number ("NAN", "INF"), stays as it is;
// - the sign and the exponent are always kept, and the digits kept are the
//   leading digits of the text (cut, not rounded);
// - a text in fixed notation is cut after its separator, or written as
//   d.ddd with an exponent when that keeps more significant digits (as for a
//   long integer part, or a fraction starting with zeros), the fixed form
//   winning a tie;
// - when not even one significant digit fits, the shortest such form is
//   returned, longer than the budget.
std::string ShortenNumberText(std::string_view text, std::size_t budget, char separator = '.');

}  // namespace corvanta
