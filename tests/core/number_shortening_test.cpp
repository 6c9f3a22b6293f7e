// Number texts cut to a character budget: the sign and the exponent stay,
// the digits kept are the leading ones, and the cut text reads back as the
// same number to fewer digits.

#include "core/number_shortening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/number_text.h"

namespace corvanta {
namespace {

struct CutCase {
  const char* Text;
  std::size_t Budget;
  const char* Cut;
  char Separator = '.';
};

TEST(ShortenNumberText, CutsTheMantissaAndKeepsTheExponent) {
  const CutCase cases[] = {
      // Texts that fit, and texts that are no numbers, stay.
      {"0.0162612345678901", 18, "0.0162612345678901"},
      {"1E300", 5, "1E300"},
      {"NAN", 1, "NAN"},
      {"-INF", 2, "-INF"},
      // Scientific: the exponent always stays.
      {"6.47735712814514E-16", 10, "6.4773E-16"},
      {"-6.47735712814514E-16", 10, "-6.477E-16"},
      {"6.47735712814514E-16", 6, "6E-16"},   // "6.E-16" would be no number
      {"6.47735712814514E-16", 3, "6E-16"},   // not even one digit fits: the shortest
      {"1.5E-4951", 8, "1E-4951"},
      // Fixed: cut after the separator.
      {"-0.0162612345678901", 8, "-0.01626"},
      {"-5787349.12345678", 9, "-5787349"},  // no separator without a digit after it
      {"100.25", 4, "100"},
      {"0.500000000000001", 5, "0.500"},      // the digits shown are the leading ones
      {"-0,0162612345678901", 8, "-0,01626", ','},
      // Fixed: an exponent where it keeps more digits.
      {"123456789012345", 8, "1.234E14"},
      {"-123456789012345", 10, "-1.2345E14"},
      {"0.000123456789012", 6, "1.2E-4"},   // two digits, where "0.0001" shows one
      {"0.00123456", 6, "0.0012"},          // two digits either way: fixed wins the tie
      {"0.000123456789012", 5, "1E-4"},     // "0.000" shows no digit of the value
      {"0.5", 2, "5E-1"},
      {"12345678,5", 6, "1,23E7", ','},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(ShortenNumberText(c.Text, c.Budget, c.Separator), c.Cut)
        << c.Text << " in " << c.Budget;
  }
}

// Every budget for values of every kind: the cut text fits (or is the
// shortest form), reads back, keeps the sign, and lies between a tenth of the
// whole value and the whole value (cut, never rounded up).
TEST(ShortenNumberText, ReadsBackAsTheSameNumberToFewerDigits) {
  const Real values[] = {0.0162612345678901L, -6.47735712814514E-16L, 1E+300L,
                         123456789012345.0L,  -0.000123456789012L,   2.0L / 3,
                         -987654321.123456789L, 1E15L,               0.0001L,
                         -1.23456789012345E-4000L, 5.0L};
  for (const Real v : values) {
    const std::string whole = RealToText(v);
    const Real full = TextToReal(whole);
    for (std::size_t budget = 0; budget <= whole.size(); ++budget) {
      SCOPED_TRACE(whole + " in " + std::to_string(budget));
      const std::string cut = ShortenNumberText(whole, budget);
      if (cut.size() > budget) {
        // Only the one-digit form may overrun the budget.
        EXPECT_EQ(cut.find('.'), std::string::npos);
        EXPECT_NE(cut.find('E'), std::string::npos);
      }
      const Real back = TextToReal(cut);
      EXPECT_EQ(std::signbit(back), std::signbit(full));
      EXPECT_LE(fabsl(back), fabsl(full));
      EXPECT_GE(fabsl(back), fabsl(full) / 10);
      const std::size_t e = whole.find('E');
      if (e != std::string::npos) {
        EXPECT_EQ(cut.substr(cut.find('E')), whole.substr(e));
      }
    }
  }
}

}  // namespace
}  // namespace corvanta
