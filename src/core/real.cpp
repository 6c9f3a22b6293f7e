/*
 * Converts a Real to and from its 10 stored bytes. On x86 the value's own bytes are copied;
 * elsewhere sign, exponent and significand are taken apart and joined again with frexp and ldexp.
 */
#include "core/real.h"

#include <cmath>
#include <cstring>

namespace corvanta {

#if defined(__x86_64__) || defined(__i386__)

// Only the first 10 bytes carry the value; the rest of a long double here is padding.
void EncodeReal(Real v, std::uint8_t* out10) { std::memcpy(out10, &v, RealBytes); }

Real DecodeReal(const std::uint8_t* in10) {
  Real v = 0;  // the padding bytes above the 10 stay zero
  std::memcpy(&v, in10, RealBytes);
  return v;
}

#else

// Portable conversion between the x87 layout and this build's long double.
void EncodeReal(Real v, std::uint8_t* out10) {
  std::uint16_t signExp = std::signbit(v) ? 0x8000 : 0;
  std::uint64_t mant = 0;
  if (std::isnan(v)) {
    signExp |= 0x7FFF;
    mant = 0xC000000000000000ull;
  } else if (std::isinf(v)) {
    signExp |= 0x7FFF;
    mant = 0x8000000000000000ull;
  } else if (v != 0) {
    int e = 0;
    Real f = std::frexp(std::fabs(v), &e);  // f in [0.5, 1)
    // For 1.0 frexp gives f = 0.5 and e = 1, so biased is 16383 and mant becomes 2^63, the integer
    // bit alone.
    int biased = e - 1 + 16383;
    if (biased >= 0x7FFF) {
      signExp |= 0x7FFF;
      mant = 0x8000000000000000ull;
    } else {
      if (biased <= 0) {  // denormal in the x87 format
        // Exponent field 0 has the same scale as field 1, so f is shifted down by 1 - biased bits:
        // one at biased 0, two at -1.
        f = std::ldexp(f, biased - 1);
        biased = 0;
      }
      mant = static_cast<std::uint64_t>(std::ldexp(f, 64));
      signExp |= static_cast<std::uint16_t>(biased);
    }
  }
  for (int i = 0; i < 8; ++i) out10[i] = static_cast<std::uint8_t>(mant >> (8 * i));
  out10[8] = static_cast<std::uint8_t>(signExp & 0xFF);
  out10[9] = static_cast<std::uint8_t>(signExp >> 8);
}

Real DecodeReal(const std::uint8_t* in10) {
  std::uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<std::uint64_t>(in10[i]) << (8 * i);
  const std::uint16_t signExp = static_cast<std::uint16_t>(in10[8] | (in10[9] << 8));
  const bool negative = (signExp & 0x8000) != 0;
  const int biased = signExp & 0x7FFF;
  Real v;
  if (biased == 0x7FFF) {
    // The shift drops the integer bit; any bit still set below it means NaN.
    v = (mant << 1) == 0 ? HUGE_VALL : NAN;
  } else {
    const int e = (biased == 0 ? 1 : biased) - 16383 - 63;
    v = std::ldexp(static_cast<Real>(mant), e);
  }
  return negative ? -v : v;
}

#endif

}  // namespace corvanta
