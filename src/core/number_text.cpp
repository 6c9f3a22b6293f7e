// Reals as text and back. The digits come from std::to_chars and the parsing
// from strtold_l under a private "C" locale, so the process locale (which Qt
// sets from the environment) never changes a text. Both leave the caller's
// floating-point exception flags exactly as they found them.

#include "core/number_text.h"

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/arithmetic_check.h"
#include "core/errors.h"

namespace corvanta {
namespace {

// A value written as sign, significant digits d1 d2 ... and the exponent x of
// d1.d2... x 10^x, from std::to_chars in scientific form.
struct Decimal {
  bool negative = false;
  std::string digits;  // no dot; trailing zeros kept as produced
  int exponent = 0;
};

Decimal ToDecimal(Real v, int significantDigits) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v,
                                    std::chars_format::scientific, significantDigits - 1);
  if (result.ec != std::errc()) throw std::logic_error("real to text: buffer too small");
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

  Decimal d;
  std::size_t i = 0;
  if (text[i] == '-') {
    d.negative = true;
    ++i;
  }
  const std::size_t ePos = text.find('e', i);
  for (; i < ePos; ++i) {
    if (text[i] != '.') d.digits.push_back(text[i]);
  }
  std::size_t j = ePos + 1;
  const bool negativeExponent = text[j] == '-';
  ++j;  // to_chars always writes the exponent's sign
  int exponent = 0;
  for (; j < text.size(); ++j) exponent = exponent * 10 + (text[j] - '0');
  d.exponent = negativeExponent ? -exponent : exponent;
  return d;
}

const char* NonFiniteText(Real v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  return nullptr;
}

// The whole text is quoted; a NUL in it is shown as \0, so that the message,
// read as a C string, does not end there.
[[noreturn]] void ThrowNotAReal(std::string_view text) {
  std::string quoted;
  for (const char c : text) quoted += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
  throw ConversionError("'" + quoted + "' is not a valid floating point value");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

std::string RealToText(Real v, char separator) { return RealToDigitsText(v, 15, separator); }

std::string RealToDigitsText(Real v, int significantDigits, char separator) {
  ExceptionFlagKeeper keeper;
  if (const char* special = NonFiniteText(v)) return special;
  if (v == 0) return "0";  // negative zero too

  Decimal d = ToDecimal(v, significantDigits < 1 ? 1 : significantDigits);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // As 0.d1d2... x 10^e, the exponent is one more than for d1.d2...
  const int e = d.exponent + 1;

  std::string out;
  if (d.negative) out.push_back('-');
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      out += '0';
      out += separator;
      out.append(static_cast<std::size_t>(-e), '0');
      out += d.digits;
    } else {
      const auto whole = static_cast<std::size_t>(e);
      if (d.digits.size() <= whole) {
        out += d.digits;
        out.append(whole - d.digits.size(), '0');
      } else {
        out.append(d.digits, 0, whole);
        out += separator;
        out.append(d.digits, whole);
      }
    }
  } else {
    out += d.digits[0];
    if (d.digits.size() > 1) {
      out += separator;
      out.append(d.digits, 1);
    }
    out += 'E';
    out += std::to_string(d.exponent);
  }
  return out;
}

Real TextToReal(std::string_view text, char separator) {
  ExceptionFlagKeeper keeper;
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;

  // Checks the form and copies it with '.' as the separator for strtold_l.
  std::string plain;
  plain.reserve(end - begin);
  std::size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
  std::size_t mantissaDigits = 0;
  for (; i < end && IsDigit(text[i]); ++i, ++mantissaDigits) plain.push_back(text[i]);
  if (i < end && text[i] == separator) {
    plain.push_back('.');
    for (++i; i < end && IsDigit(text[i]); ++i, ++mantissaDigits) plain.push_back(text[i]);
  }
  if (mantissaDigits == 0) ThrowNotAReal(text);
  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    plain.push_back('e');
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
    std::size_t exponentDigits = 0;
    for (; i < end && IsDigit(text[i]); ++i, ++exponentDigits) plain.push_back(text[i]);
    if (exponentDigits == 0) ThrowNotAReal(text);
  }
  if (i != end) ThrowNotAReal(text);

  const locale_t c = CLocale();
  if (c == static_cast<locale_t>(nullptr)) throw std::runtime_error("text to real: no C locale");
  errno = 0;
  char* stop = nullptr;
  const Real value = strtold_l(plain.c_str(), &stop, c);
  const int error = errno;
  if (stop != plain.c_str() + plain.size()) ThrowNotAReal(text);
  // Out of range upwards is an error; underflow to a denormal or to zero is
  // the nearest extended real and is kept.
  if (error == ERANGE && std::isinf(value)) ThrowNotAReal(text);
  return value;
}

namespace {

// d.ddd...Ex with `digits` significant digits.
std::string ScientificText(Real v, int digits) {
  ExceptionFlagKeeper keeper;
  if (const char* special = NonFiniteText(v)) return special;
  const Decimal d = ToDecimal(v, digits);
  std::string out;
  if (d.negative) out.push_back('-');
  out += d.digits[0];
  out += '.';
  out.append(d.digits, 1);
  out += 'E';
  out += std::to_string(d.exponent);
  return out;
}

}  // namespace

std::string RealToExactText(Real v) { return ScientificText(v, 21); }

std::string RealToDoubleText(Real v) { return ScientificText(v, 17); }

}  // namespace corvanta
