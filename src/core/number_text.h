#pragma once
// Reals as text and back, independent of the C library's locale. The decimal
// separator is a parameter: the window passes the user's locale separator.

#include <string>
#include <string_view>

#include "core/real.h"

namespace corvanta {

// The general format with 15 significant digits: fixed notation for
// magnitudes from 0.0001 up to (excluding) 1E15, else "d.dddE-x" scientific;
// trailing zeros dropped; "NAN", "INF", "-INF" for non-finite values.
std::string RealToText(Real v, char separator = '.');

// The same with at most `significantDigits` significant digits (1 at the
// least), as the status bar shows t: a sum of many dt that is 263.4825 to
// 12 digits reads 263.4825, not 263.482500000004.
std::string RealToDigitsText(Real v, int significantDigits, char separator = '.');

// Optional sign, digits with the separator, optional exponent (E or e with an
// optional sign); blanks around it are ignored. Returns the nearest extended
// real. Anything else throws ConversionError
// "'TEXT' is not a valid floating point value", TEXT whole with a NUL as \0.
Real TextToReal(std::string_view text, char separator = '.');

// Enough decimal digits (21 significant) to read the value back exactly with
// TextToReal(..., '.').
std::string RealToExactText(Real v);

// The same form with 17 significant digits: enough to read a double (a
// double run's numbers) back exactly.
std::string RealToDoubleText(Real v);

}  // namespace corvanta
