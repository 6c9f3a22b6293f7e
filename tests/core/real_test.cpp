// The 10-byte form of extended reals: exact patterns both ways, including
// signed zeros, denormals, the extremes, infinities and NaNs with payloads.

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/real.h"

namespace corvanta {
namespace {

// The 10 meaningful bytes of a value as it lies in memory.
RealBytesArray MemoryBytes(Real v) {
  RealBytesArray b{};
  std::memcpy(b.data(), &v, RealBytes);
  return b;
}

struct PatternCase {
  const char* what;
  Real value;
  RealBytesArray bytes;  // significand bytes 0-7 (integer bit in bit 63), then exponent and sign
  int kind;              // FP_ZERO, FP_SUBNORMAL, FP_NORMAL, FP_INFINITE
};

const PatternCase PatternCases[] = {
    {"1", 1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, FP_NORMAL},
    {"0", 0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, FP_ZERO},
    {"-0", -0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, FP_ZERO},
    {"-2.5", -2.5L, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}, FP_NORMAL},
    {"0.1", 0.1L, {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}, FP_NORMAL},
    {"smallest denormal", LDBL_TRUE_MIN, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, FP_SUBNORMAL},
    {"largest denormal", LDBL_MIN - LDBL_TRUE_MIN,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, FP_SUBNORMAL},
    {"smallest normal", LDBL_MIN, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}, FP_NORMAL},
    {"largest finite", LDBL_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}, FP_NORMAL},
    {"-largest finite", -LDBL_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF}, FP_NORMAL},
    {"+inf", HUGE_VALL, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}, FP_INFINITE},
    {"-inf", -HUGE_VALL, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}, FP_INFINITE},
};

TEST(RealCodec, ExactPatterns) {
  for (const PatternCase& c : PatternCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RealToBytes(c.value), c.bytes);
    const Real back = DecodeReal(c.bytes.data());
    EXPECT_EQ(MemoryBytes(back), c.bytes);
    EXPECT_EQ(std::fpclassify(back), c.kind);
    EXPECT_EQ(std::signbit(back), (c.bytes[9] & 0x80) != 0);
  }
}

// NaNs come back with their sign and payload, quiet or signalling.
TEST(RealCodec, NaNsKeepTheirPayload) {
  const RealBytesArray nans[] = {
      {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F},                 // the default quiet NaN
      {0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0xC0, 0xFF, 0x7F},     // quiet, with a payload
      {0xEF, 0xBE, 0xAD, 0xDE, 0x12, 0x34, 0x56, 0xF8, 0xFF, 0xFF},  // negative, long payload
      {0x01, 0, 0, 0, 0, 0, 0, 0xA0, 0xFF, 0x7F},              // signalling
  };
  for (const RealBytesArray& bytes : nans) {
    const Real v = DecodeReal(bytes.data());
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(RealToBytes(v), bytes);
  }
  EXPECT_EQ(RealToBytes(std::numeric_limits<Real>::quiet_NaN()), nans[0]);
}

// Records pack reals back to back: writing one must not touch the next.
TEST(RealCodec, WritesExactlyTenBytes) {
  std::array<std::uint8_t, RealBytes + 1> buffer;
  buffer.fill(0xA5);
  EncodeReal(-LDBL_MAX, buffer.data());
  EXPECT_EQ(buffer[RealBytes], 0xA5);
  EXPECT_EQ(buffer[RealBytes - 1], 0xFF);
}

}  // namespace
}  // namespace corvanta
