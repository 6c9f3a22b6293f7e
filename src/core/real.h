#pragma once
// The program's number type: the x87 80-bit extended real (64-bit
// significand), and its 10-byte little-endian on-disk form.

#include <array>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace corvanta {

using Real = long double;

// Files store x87 extended reals bit for bit. On x86-64 `long double` is that
// format, so the codec is a plain copy; elsewhere it converts.
#if defined(__x86_64__) || defined(__i386__)
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "long double must be the x87 80-bit extended format on x86");
#endif

inline constexpr std::size_t RealBytes = 10;
using RealBytesArray = std::array<std::uint8_t, RealBytes>;

// Writes v as 10 bytes: significand (with its explicit integer bit) in bytes
// 0-7, then the 15-bit biased exponent and the sign in bytes 8-9.
void EncodeReal(Real v, std::uint8_t* out10);
// Reads 10 bytes written as above. Any bit pattern is accepted.
Real DecodeReal(const std::uint8_t* in10);

// Whether a and b are the same ten bytes (the storage's padding aside): one
// NaN pattern equals itself, 0 and -0 differ.
inline bool SameRealBits(const Real& a, const Real& b) { return std::memcmp(&a, &b, RealBytes) == 0; }

inline RealBytesArray RealToBytes(Real v) {
  RealBytesArray b{};
  EncodeReal(v, b.data());
  return b;
}

}  // namespace corvanta
