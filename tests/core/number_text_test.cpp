// Reals as text and back: the 15-digit general format, the reader with its
// error text, and the exact form that reads back bit for bit.

#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "core/errors.h"
#include "core/real.h"
#include "support/same_bits.h"

namespace corvanta {
namespace {

constexpr Real kInf = std::numeric_limits<Real>::infinity();
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kDenormMin = std::numeric_limits<Real>::denorm_min();

using test::SameBits;

struct TextCase {
  Real value;
  char separator;
  const char* text;
};

TEST(RealToText, GeneralFormatWith15Digits) {
  const TextCase cases[] = {
      {0.0L, '.', "0"},
      {-0.0L, '.', "0"},  // negative zero is written without its sign
      {0.5L, '.', "0.5"},
      {-1.25L, '.', "-1.25"},
      {1.0L / 3.0L, '.', "0.333333333333333"},
      {2.0L / 3.0L, '.', "0.666666666666667"},
      {0.0001L, '.', "0.0001"},
      {0.00001L, '.', "1E-5"},
      {-0.00001L, '.', "-1E-5"},
      {0.00012345678901234567L, '.', "0.000123456789012346"},
      {123456789012345.0L, '.', "123456789012345"},
      {123450000.0L, '.', "123450000"},
      {100000000000000.0L, '.', "100000000000000"},
      {999999999999999.0L, '.', "999999999999999"},
      {1E15L, '.', "1E15"},
      {1.5E15L, '.', "1.5E15"},
      {2.5E20L, '.', "2.5E20"},
      {-2.5E20L, '.', "-2.5E20"},
      {1.5E-10L, '.', "1.5E-10"},
      {1E-100L, '.', "1E-100"},
      {1E4000L, '.', "1E4000"},
      {1E-4000L, '.', "1E-4000"},
      {kDenormMin, '.', "3.64519953188247E-4951"},
      {LDBL_MAX, '.', "1.18973149535723E4932"},
      {-LDBL_MAX, '.', "-1.18973149535723E4932"},
      {kNaN, '.', "NAN"},
      {-kNaN, '.', "NAN"},
      {kInf, '.', "INF"},
      {-kInf, '.', "-INF"},
      // The separator is the caller's, in both notations.
      {0.5L, ',', "0,5"},
      {-1.25L, ',', "-1,25"},
      {2.5E20L, ',', "2,5E20"},
      {1E-5L, ',', "1E-5"},
      {123.0L, ',', "123"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(RealToText(c.value, c.separator), c.text) << "expected " << c.text;
  }
}

// The notation is chosen on the value after rounding to 15 digits, and the
// rounding is that of the exact extended value: an exact half goes to the
// even digit, anything above it rounds up.
// The status bar's t: a sum of many dt to 12 significant digits, trailing
// zeros dropped, whatever the steps' dt were.
TEST(RealToDigitsText, AtMostTheDigitsAskedForTrailingZerosDropped) {
  Real many = 0;
  for (int k = 0; k < 2634825; ++k) many += 0.0001L;
  Real mixed = 0;
  for (int k = 0; k < 1000; ++k) mixed += k % 2 == 0 ? 0.01L : 0.003L;
  struct Case {
    Real Value;
    int Digits;
    const char* Text;
  };
  const Case cases[] = {
      {many, 12, "263.4825"},   {mixed, 12, "6.5"},        {0, 12, "0"},
      {1.0L / 3, 12, "0.333333333333"}, {123456789.0123456789L, 12, "123456789.012"},
      {2.5e-7L, 12, "2.5E-7"},  {-0.1L, 12, "-0.1"},       {1e20L, 12, "1E20"},
      {1.0L / 3, 1, "0.3"},     {1.0L / 3, 0, "0.3"},      {1.0L / 3, 15, "0.333333333333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(RealToDigitsText(c.Value, c.Digits), c.Text) << c.Text;
  EXPECT_NE(RealToText(many), "263.4825");  // 15 digits show the sum's rounding
  EXPECT_EQ(RealToDigitsText(many, 12, ','), "263,4825");
}

TEST(RealToText, RoundsTheExtendedValueBeforeChoosingTheNotation) {
  const Real justBelowTenThousandth = 0.0001L - 4E-20L;  // halfway is 0.0001 - 5E-20
  const TextCase cases[] = {
      {999999999999999.5L, '.', "1E15"},        // exact half, 15th digit odd: up
      {999999999999999.4L, '.', "999999999999999"},
      {100000000000000.5L, '.', "100000000000000"},  // exact half, 15th digit even
      {100000000000001.5L, '.', "100000000000002"},  // exact half, 15th digit odd
      {0.000099999999999999951L, '.', "0.0001"},  // above halfway: 1E-4, fixed
      {justBelowTenThousandth, '.', "0.0001"},
      {0.000099999999999999949L, '.', "9.99999999999999E-5"},  // below halfway
      {0.00009999999999999995L, '.', "9.99999999999999E-5"},  // nearest extended is below halfway
      {9.999999999999996E-101L, '.', "1E-100"},
      {0.99999999999999951L, '.', "1"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(RealToText(c.value, c.separator), c.text) << "expected " << c.text;
  }
}

struct ParseCase {
  const char* text;
  char separator;
  Real value;
};

TEST(TextToReal, ReadsTheNearestExtendedReal) {
  const ParseCase cases[] = {
      {"0.212", '.', 0.212L},
      {"1.924", '.', 1.924L},
      {"0.0001", '.', 0.0001L},
      {"0", '.', 0.0L},
      {"-0", '.', -0.0L},
      {"+5", '.', 5.0L},
      {"5.", '.', 5.0L},  // digits on one side of the separator are enough
      {".5", '.', 0.5L},
      {"-.5", '.', -0.5L},
      {"0007", '.', 7.0L},
      {"  1.5  ", '.', 1.5L},
      {"\t-2\t", '.', -2.0L},
      {"1e3", '.', 1000.0L},
      {"1E+3", '.', 1000.0L},
      {"2.5E-3", '.', 2.5E-3L},
      {"1.5E-10", '.', 1.5E-10L},
      {"2,5", ',', 2.5L},
      {"-2,5e-1", ',', -0.25L},
      {"1E4000", '.', 1E4000L},
      {"1.18973149535723176502E4932", '.', LDBL_MAX},
      {"3.64519953188247460253E-4951", '.', kDenormMin},
      // Underflow is a value, not an error: the nearest extended real, a
      // denormal here and a zero of the text's sign below the smallest denormal.
      {"1E-4940", '.', 1E-4940L},
      {"1E-5000", '.', 0.0L},
      {"-1E-5000", '.', -0.0L},
  };
  for (const ParseCase& c : cases) {
    Real got = 0;
    ASSERT_NO_THROW(got = TextToReal(c.text, c.separator)) << c.text;
    EXPECT_TRUE(SameBits(got, c.value)) << c.text << " read as " << RealToExactText(got);
  }
  EXPECT_NE(TextToReal("1E-4940"), 0.0L);
}

TEST(TextToReal, RejectsEverythingElseWithTheTextAsTyped) {
  const struct {
    const char* text;
    char separator;
  } cases[] = {
      {"", '.'},       {"   ", '.'},      {"-", '.'},         {"+", '.'},
      {".", '.'},      {"-.", '.'},       {"1.5", ','},       {"1,5", '.'},
      {"1e", '.'},     {"1e+", '.'},      {"1E-", '.'},       {"e5", '.'},
      {"0x10", '.'},   {"inf", '.'},      {"INF", '.'},       {"nan", '.'},
      {"1,000.5", '.'}, {"1,000.5", ','}, {"1.2.3", '.'},     {"1 000", '.'},
      {"- 5", '.'},    {"5-", '.'},       {"1e5.5", '.'},     {"12a", '.'},
      {"++1", '.'},    {"1E4933", '.'},   {"1E5000", '.'},    {" -1E5000 ", '.'},
  };
  for (const auto& c : cases) {
    try {
      const Real v = TextToReal(c.text, c.separator);
      ADD_FAILURE() << "'" << c.text << "' read as " << RealToExactText(v);
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid floating point value");
    }
  }
  try {
    TextToReal(" 1e ");
    ADD_FAILURE() << "' 1e ' was read";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "' 1e ' is not a valid floating point value");
  }
  // A pasted NUL: the whole text is quoted, the NUL as \0.
  try {
    TextToReal(std::string("1\0" "2x", 4));
    ADD_FAILURE() << "a text with a NUL was read";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'1\\02x' is not a valid floating point value");
  }
}

// What is shown reads back as the value rounded to 15 digits: within half a
// unit of the 15th digit, and shown again the same.
TEST(NumberText, ShownTextReadsBackAsTheRoundedValue) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-4930, 4930);
  for (int i = 0; i < 2000; ++i) {
    const Real v = (i % 2 ? -1.0L : 1.0L) * static_cast<Real>(mantissa(random)) *
                   std::pow(10.0L, static_cast<Real>(i % 3 == 0 ? exponent(random) % 20 : exponent(random)));
    for (const char separator : {'.', ','}) {
      const std::string text = RealToText(v, separator);
      const Real back = TextToReal(text, separator);
      EXPECT_LE(std::fabs(back - v), 5E-15L * std::fabs(v)) << text;
      EXPECT_EQ(RealToText(back, separator), text);
    }
  }
}

Real FromParts(bool negative, std::uint16_t biasedExponent, std::uint64_t significand) {
  RealBytesArray b{};
  for (int k = 0; k < 8; ++k) b[k] = static_cast<std::uint8_t>(significand >> (8 * k));
  const std::uint16_t top = static_cast<std::uint16_t>(biasedExponent | (negative ? 0x8000 : 0));
  b[8] = static_cast<std::uint8_t>(top);
  b[9] = static_cast<std::uint8_t>(top >> 8);
  return DecodeReal(b.data());
}

TEST(RealToExactText, ReadsBackBitForBit) {
  std::vector<Real> values = {0.0L,       -0.0L,         1.0L,       -1.0L,       0.1L,
                              1.0L / 3.0L, kDenormMin,  -kDenormMin, LDBL_MIN,    -LDBL_MIN,
                              LDBL_MAX,    -LDBL_MAX,   LDBL_MIN - kDenormMin,
                              std::nextafter(1.0L, 2.0L), std::nextafter(1.0L, 0.0L)};
  std::mt19937_64 random(4932);
  std::uniform_int_distribution<int> exponent(1, 0x7FFE);
  for (int i = 0; i < 5000; ++i) {
    const std::uint64_t bits = random();
    const bool negative = (bits & 1) != 0;
    if (i % 5 == 0) {
      values.push_back(FromParts(negative, 0, (bits >> 1) | 1));  // denormal
    } else {
      values.push_back(FromParts(negative, static_cast<std::uint16_t>(exponent(random)),
                                 bits | 0x8000000000000000ULL));  // normal
    }
  }
  for (const Real v : values) {
    const std::string text = RealToExactText(v);
    EXPECT_TRUE(SameBits(TextToReal(text, '.'), v)) << text;
  }
  EXPECT_EQ(RealToExactText(1.0L), "1.00000000000000000000E0");
  EXPECT_EQ(RealToExactText(-kDenormMin), "-3.64519953188247460253E-4951");
  EXPECT_EQ(RealToExactText(kInf), "INF");
}

// A conversion neither raises nor clears the flags the arithmetic check reads.
TEST(NumberText, LeavesTheFloatingPointFlagsAlone) {
  std::feclearexcept(FE_ALL_EXCEPT);
  RealToText(1.0L / 3.0L);
  RealToExactText(kDenormMin);
  TextToReal("1E-5000");
  EXPECT_THROW(TextToReal("1E5000"), ConversionError);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);

  std::feraiseexcept(FE_DIVBYZERO);
  TextToReal("0.1");
  EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0);
  std::feclearexcept(FE_ALL_EXCEPT);
}

// Where no decimal-comma locale is installed, compiles de_DE.UTF-8 from the
// system's locale sources into a private folder and points LOCPATH at it.
bool CompileGermanLocale() {
  const char* base = std::getenv("CORVANTA_TEST_TMP");
  const std::filesystem::path dir =
      std::filesystem::path(base != nullptr && *base != '\0' ? base : "/tmp") / "number-text-locale";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() +
                              "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  return setenv("LOCPATH", dir.c_str(), 1) == 0;
}

// Qt sets LC_NUMERIC from the environment; a decimal-comma locale there must
// not change the texts. Runs where such a locale is installed.
TEST(NumberText, IgnoresTheProcessLocale) {
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  const char* chosen = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8", "pl_PL.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr && CompileGermanLocale()) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) chosen = "de_DE.UTF-8 (compiled)";
  }
  if (chosen == nullptr) GTEST_SKIP() << "no decimal-comma locale installed or compilable";
  const std::string shown = RealToText(-1.25L);
  const std::string exact = RealToExactText(0.5L);
  bool readOk = false;
  try {
    readOk = SameBits(TextToReal("0.212"), 0.212L);
  } catch (const ConversionError&) {
  }
  bool commaRejected = false;
  try {
    TextToReal("0,5");
  } catch (const ConversionError&) {
    commaRejected = true;
  }
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(shown, "-1.25") << chosen;
  EXPECT_EQ(exact, "5.00000000000000000000E-1") << chosen;
  EXPECT_TRUE(readOk) << chosen;
  EXPECT_TRUE(commaRejected) << chosen;
}

}  // namespace
}  // namespace corvanta
