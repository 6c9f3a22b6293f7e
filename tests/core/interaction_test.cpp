// The interaction law: golden pair terms for every formula, its qualitative
// facts, and the arithmetic errors it raises.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "core/errors.h"
#include "core/interaction.h"
#include "core/real.h"
#include "core/world_state.h"
#include "support/same_bits.h"

namespace corvanta {
namespace {

const Formula PairFormulas[] = {Formula::E, Formula::P, Formula::SE, Formula::SP};

struct Point {
  Real x, y, z;
};

WorldState EmptyWorld() {
  WorldState w;
  w.PondonCount = MaxPondons;
  return w;
}

void Place(WorldState& w, int slot, Point p, Real a, Real b) {
  w.Present[slot] = 1;
  w.PosX[slot] = p.x;
  w.PosY[slot] = p.y;
  w.PosZ[slot] = p.z;
  w.ParamA[slot] = a;
  w.ParamB[slot] = b;
}

using test::SameBits;

std::string Hex(Real v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%La", v);
  return buf;
}

// The value one step of 64-bit significand away, towards zero and away from it.
bool WithinOneUlp(Real actual, Real expected) {
  return actual == expected || actual == nextafterl(expected, 0.0L) ||
         actual == nextafterl(expected, expected > 0 ? HUGE_VALL : -HUGE_VALL);
}

// Two live pondons: slot 7 at `at` (the one accelerated) and slot 9 at `from`
// with parameters A and B. Slot 7's own parameters are different on purpose;
// they must not enter.
//
// Both expected values were computed with mpmath, independently of this code:
// - `stepwise`: every operation of the law in its order of evaluation, each
//   rounded to a 64-bit significand (mpmath at 64 bits: exp, log, sin, cos and
//   sqrt correctly rounded). The law must give these bits exactly, as long as
//   the C library rounds expl, logl, sinl and cosl correctly at these
//   arguments (glibc does for these cases; a library error of 1 ulp inside
//   Power(x, y) would grow to about |y ln x| ulps).
// - `closedForm`: the formula as written, at 300 bits, rounded once. The
//   roundings of the stepwise evaluation move it by at most 1 ulp here.
// The geometries have exact distances (r = 11, 13, 11).
struct GoldenCase {
  Formula formula;
  Axis axis;
  Point at, from;
  Real a, b;
  Real stepwise, closedForm;
};

const GoldenCase GoldenCases[] = {
    {Formula::E, Axis::X, {3, 7, 10}, {1, 1, 1}, 1.5L, 0.75L, -0xcef7d50cb2c31ebep-73L, -0xcef7d50cb2c31ebep-73L},
    {Formula::P, Axis::X, {3, 7, 10}, {1, 1, 1}, 1.5L, 0.75L, -0xb65fc2aa51b1af97p-72L, -0xb65fc2aa51b1af97p-72L},
    {Formula::SE, Axis::X, {3, 7, 10}, {1, 1, 1}, 1.5L, 0.75L, -0xd705f362639d587ap-74L, -0xd705f362639d587bp-74L},
    {Formula::SP, Axis::X, {3, 7, 10}, {1, 1, 1}, 1.5L, 0.75L, -0xd172110a26122633p-69L, -0xd172110a26122633p-69L},
    {Formula::E, Axis::Y, {3, 4, 12}, {0, 0, 0}, 2, 3, -0x8e185d290cb2f262p-70L, -0x8e185d290cb2f262p-70L},
    {Formula::P, Axis::Y, {3, 4, 12}, {0, 0, 0}, 2, 3, -0xfd2008a7079ab2ecp-69L, -0xfd2008a7079ab2ebp-69L},
    {Formula::SE, Axis::Y, {3, 4, 12}, {0, 0, 0}, 2, 3, 0x9cec15769632ffb0p-73L, 0x9cec15769632ffb0p-73L},
    {Formula::SP, Axis::Y, {3, 4, 12}, {0, 0, 0}, 2, 3, 0x816cb0c22e2fe6f7p-66L, 0x816cb0c22e2fe6f7p-66L},
    {Formula::E, Axis::Z, {-5.5L, -5.75L, -6.5L}, {0.5L, 0.25L, 0.5L}, -1.25L, 0.5L, -0xcdd8315c9836afefp-72L, -0xcdd8315c9836aff0p-72L},
    {Formula::P, Axis::Z, {-5.5L, -5.75L, -6.5L}, {0.5L, 0.25L, 0.5L}, -1.25L, 0.5L, -0xa7e76170761f9582p-71L, -0xa7e76170761f9583p-71L},
    {Formula::SE, Axis::Z, {-5.5L, -5.75L, -6.5L}, {0.5L, 0.25L, 0.5L}, -1.25L, 0.5L, -0xd63224b52fcf74eap-73L, -0xd63224b52fcf74e9p-73L},
    {Formula::SP, Axis::Z, {-5.5L, -5.75L, -6.5L}, {0.5L, 0.25L, 0.5L}, -1.25L, 0.5L, -0xc01827e6701f378cp-68L, -0xc01827e6701f378bp-68L},
};

TEST(InteractionLaw, GoldenPairTerms) {
  for (const GoldenCase& c : GoldenCases) {
    WorldState w = EmptyWorld();
    Place(w, 7, c.at, 3, 5);
    Place(w, 9, c.from, c.a, c.b);
    const Real got = Accel(w, 7, c.axis, c.formula);
    SCOPED_TRACE(std::string(FormulaName(c.formula)) + " axis " + std::to_string(static_cast<int>(c.axis)));
    EXPECT_TRUE(SameBits(got, c.stepwise)) << Hex(got) << " expected " << Hex(c.stepwise);
    EXPECT_TRUE(WithinOneUlp(got, c.closedForm)) << Hex(got) << " closed form " << Hex(c.closedForm);
  }
}

TEST(InteractionLaw, ConstantsOfTheSineFormulas) {
  // 1.924 * 2^63 = 17745767798908588654.592 exactly (Python's fractions);
  // the nearest integer, 17745767798908588655 = 0xf645a1cac083126f, is the
  // significand of the nearest extended real to 1.924.
  EXPECT_TRUE(SameBits(ParamC, 0xf645a1cac083126fp-63L)) << Hex(ParamC);
  EXPECT_EQ(ParamD, 2.25L);
}

// Acceleration along x of slot 2 at distance r on the +x side of slot 1.
Real PAlongX(Real r) {
  WorldState w = EmptyWorld();
  Place(w, 1, {0, 0, 0}, 2, 1);
  Place(w, 2, {r, 0, 0}, 1, 1);
  return AccelX(w, 2, Formula::P);
}

TEST(InteractionLaw, PChangesSignAtE) {
  const Real e = std::numbers::e_v<Real>;
  const Real inside = PAlongX(e * 0.999L);
  const Real outside = PAlongX(e * 1.001L);
  EXPECT_GT(inside, 0) << "pushes away inside r = e";
  EXPECT_LT(outside, 0) << "pulls beyond r = e";
  // At e itself only the rounding of ln e is left of 1 - ln r.
  EXPECT_LT(fabsl(PAlongX(e)), fabsl(inside) * 1e-15L);
}

TEST(InteractionLaw, PondonWithAOrBZeroExertsNothingButFeelsTheOthers) {
  struct Case {
    const char* what;
    Real a, b;
  };
  const Case cases[] = {{"A = 0", 0, 1.5L}, {"B = 0", 1.5L, 0}};
  for (const Case& c : cases) {
    for (Formula f : PairFormulas) {
      SCOPED_TRACE(std::string(c.what) + " " + FormulaName(f));
      WorldState with = EmptyWorld();
      Place(with, 6, {0.5L, 0.25L, -1}, 1.25L, 0.75L);
      Place(with, 11, {-1, 2, 0.5L}, 2, 1);
      Place(with, 20, {0.75L, -0.5L, 1}, c.a, c.b);  // the silent one
      WorldState without = with;
      without.Present[20] = 0;
      for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
        EXPECT_EQ(Accel(with, 6, axis, f), Accel(without, 6, axis, f));
        EXPECT_NE(Accel(with, 20, axis, f), 0);
      }
    }
  }
}

TEST(InteractionLaw, LonePondonAndDeadSlotsFeelAndExertNothing) {
  for (Formula f : PairFormulas) {
    SCOPED_TRACE(FormulaName(f));
    WorldState w = EmptyWorld();
    Place(w, 12, {0.5L, 1, 2}, 2, 3);
    // Dead slots with parameters, one of them at the very same place: it
    // neither acts nor causes a zero distance.
    Place(w, 13, {0.5L, 1, 2}, 4, 1);
    Place(w, 14, {1, 1, 1}, 4, 1);
    w.Present[13] = 0;
    w.Present[14] = 0;
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) EXPECT_EQ(Accel(w, 12, axis, f), 0);
  }
}

TEST(InteractionLaw, TermUsesTheOtherPondonsParameters) {
  for (Formula f : PairFormulas) {
    SCOPED_TRACE(FormulaName(f));
    WorldState w = EmptyWorld();
    Place(w, 3, {0, 0, 0}, 1, 1);
    Place(w, 8, {1.5L, 0.5L, 0.25L}, 2, 0.5L);
    const Real on3 = AccelX(w, 3, f);
    const Real on8 = AccelX(w, 8, f);
    // Different parameters: the two do not mirror each other.
    EXPECT_NE(on3, -on8);
    // Slot 3's own parameters change nothing on slot 3, everything on slot 8.
    w.ParamA[3] = 5;
    w.ParamB[3] = 0.25L;
    EXPECT_EQ(AccelX(w, 3, f), on3);
    EXPECT_NE(AccelX(w, 8, f), on8);
  }
}

TEST(InteractionLaw, ZeroFormulaGivesZero) {
  WorldState w = EmptyWorld();
  Place(w, 1, {0, 0, 0}, 2, 3);
  Place(w, 2, {0.001L, 0, 0}, 2, 3);
  Place(w, 30, {1, -1, 2}, -4, 0.5L);
  for (int i : {1, 2, 30})
    for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) EXPECT_EQ(Accel(w, i, axis, Formula::Zero), 0);
}

struct ErrorCase {
  const char* what;
  Formula formula;
  Point other;   // slot 9; slot 7 is at the origin
  Real otherB;
  Point third;   // slot 10 (parameters 1, 1), to show the first failure wins
  const char* message;
  int otherSlot = 9;  // the failing pair is 7 and this slot
  Real otherA = 1;
};

const ErrorCase ErrorCases[] = {
    {"same place E", Formula::E, {0, 0, 0}, 1, {3, 0, 0}, "Floating point division by zero"},
    {"same place P", Formula::P, {0, 0, 0}, 1, {3, 0, 0}, "Floating point division by zero"},
    {"same place SE", Formula::SE, {0, 0, 0}, 1, {3, 0, 0}, "Floating point division by zero"},
    {"same place SP", Formula::SP, {0, 0, 0}, 1, {3, 0, 0}, "Floating point division by zero"},
    // e^(-B/r) with B = -20000 at r = 1: e^20000 is beyond the extended range.
    {"e^(-B/r) E", Formula::E, {1, 0, 0}, -20000, {3, 0, 0}, "Floating point overflow"},
    // q = 1 + C sin(D) is about 2.5 at r = 1, so -B/q is about 16000.
    {"e^(-B/q) SE", Formula::SE, {1, 0, 0}, -40000, {3, 0, 0}, "Floating point overflow"},
    // r^(B/r) = e^((B/r) ln r) with B/r = -40000 and ln r = -ln 2.
    {"r^(B/r) P", Formula::P, {0.5L, 0, 0}, -20000, {3, 0, 0}, "Floating point overflow"},
    {"r^(B/q) SP", Formula::SP, {0.5L, 0, 0}, -40000, {3, 0, 0}, "Floating point overflow"},
    {"NaN position", Formula::E, {NAN, 0, 0}, 1, {3, 0, 0}, "Invalid floating point operation"},
    {"NaN position SP", Formula::SP, {0, NAN, 0}, 1, {3, 0, 0}, "Invalid floating point operation"},
    // The overflowing pair (slot 9) comes before the pair at zero distance
    // (slot 10): the first failure is the one reported.
    {"overflow before zero distance", Formula::E, {1, 0, 0}, -20000, {0, 0, 0}, "Floating point overflow"},
    {"zero distance in the second pair", Formula::E, {3, 0, 0}, 1, {0, 0, 0},
     "Floating point division by zero", 10},
    // An infinite A raises no flag; the sum it makes infinite names its pair.
    {"infinite A", Formula::E, {1, 0, 0}, 1, {3, 0, 0}, "Floating point overflow", 9, INFINITY},
};

TEST(InteractionLaw, ArithmeticErrors) {
  for (const ErrorCase& c : ErrorCases) {
    SCOPED_TRACE(c.what);
    WorldState w = EmptyWorld();
    Place(w, 7, {0, 0, 0}, 1, 1);
    Place(w, 9, c.other, c.otherA, c.otherB);
    Place(w, 10, c.third, 1, 1);
    try {
      AccelX(w, 7, c.formula);
      ADD_FAILURE() << "no error";
    } catch (const ArithmeticError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.FirstPondon(), 7);
      EXPECT_EQ(e.SecondPondon(), c.otherSlot);
    }
  }
}

TEST(InteractionLaw, TheErrorTextNamesThePairLowerSlotFirst) {
  WorldState w = EmptyWorld();
  Place(w, 3, {0.5L, 0, 0}, 1, 1);
  Place(w, 7, {0.5L, 0, 0}, 1, 1);
  for (const int slot : {3, 7}) {
    try {
      AccelY(w, slot, Formula::P);
      ADD_FAILURE() << "no error";
    } catch (const ArithmeticError& e) {
      EXPECT_EQ(e.Text(), "Floating point division by zero (pondons 3 and 7)") << slot;
    }
  }
  EXPECT_EQ(ArithmeticError("Floating point overflow").Text(), "Floating point overflow");
}

TEST(InteractionLaw, UnderflowPasses) {
  // e^(-B/r) with B = 20000 at r = 1 underflows to 0: no error, no pull.
  WorldState w = EmptyWorld();
  Place(w, 1, {0, 0, 0}, 1, 20000);
  Place(w, 2, {1, 0, 0}, 1, 1);
  EXPECT_EQ(AccelX(w, 2, Formula::E), 0);
}

}  // namespace
}  // namespace corvanta
