/*
 * Checks how a segment is divided in a given ratio and how BuildFigure fills a world from
 * FigureMode and FigureKind. With FigureMode on, the result goes to the Fig arrays alone and the
 * pondons must stay as they were; with it off, slots 1 to 4 become a square of pondons. Most tests
 * start from a world filled with nonzero values, build, and compare with a copy taken beforehand,
 * so both a stray write and a forgotten one show up. Slots and figure points count from 1, while
 * the expected tables count from 0.
 */
#include "core/figures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvanta {
namespace {

// The spiral's coordinates to nine decimals.
const double SpiralTable[SpiralPointCount][3] = {
    {0.000000000, 0.000000000, 0.000000000},   {1.000000000, 0.000000000, 0.000000000},
    {0.500000000, 0.000000000, 0.866025404},   {0.500000000, 0.707106781, 0.288675135},
    {0.500000000, -0.707106781, 0.288675135},  {0.500000000, -0.471404521, -0.673575314},
    {0.500000000, 0.392837101, -0.737725344},  {1.333333333, -0.052378280, -0.940867105},
    {1.388888889, -0.742025635, -0.338569602}, {1.981481481, -0.058198089, -0.179382491},
    {1.487654321, 0.668308055, -0.408263462},  {1.646090535, 0.459118258, 0.549103137},
    {1.597393690, -0.401027943, 0.654743892},  {2.483310471, -0.000071849, 0.682976359},
    {2.476527968, 0.668260156, 0.047054110},   {2.981456079, -0.052458113, -0.182004485},
    {2.487637386, -0.742078856, 0.167338812},  {2.483739493, -0.568418189, -0.812341801},
    {2.476813983, 0.289362596, -0.949824663},
};

// A world with distinct values in every pondon field.
WorldState FilledWorld() {
  WorldState w;
  w.PondonCount = 48;
  w.CurrentFile = "ring.zel";
  w.Scale = 120;
  for (int i = 1; i <= MaxPondons; ++i) {
    // Odd slots are live and even ones empty, so the square has to switch on slots 2 and 4 itself.
    w.Present[i] = i % 2;
    for (auto* a : {&w.ParamA, &w.ParamB, &w.PosX, &w.PosY, &w.PosZ, &w.NewX, &w.NewY, &w.NewZ,
                    &w.VelV, &w.VelU, &w.VelW, &w.NewV, &w.NewU, &w.NewW})
      (*a)[i] = i * 0.75L + static_cast<Real>(a - &w.ParamA);
    // Nonzero leftovers, so a point that BuildFigure fails to clear is caught by
    // ExpectFigureZeroFrom.
    w.FigX[i] = w.FigY[i] = w.FigZ[i] = 9;
  }
  return w;
}

// Compares exactly, without a tolerance, from slot `from` upwards; a caller passes 5 to leave out
// the four slots the square rewrites. The Fig arrays are not compared here, since building changes
// them.
void ExpectSamePondons(const WorldState& a, const WorldState& b, int from) {
  for (int i = from; i <= MaxPondons; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.Present[i], b.Present[i]);
    EXPECT_EQ(a.ParamA[i], b.ParamA[i]);
    EXPECT_EQ(a.ParamB[i], b.ParamB[i]);
    EXPECT_EQ(a.PosX[i], b.PosX[i]);
    EXPECT_EQ(a.PosY[i], b.PosY[i]);
    EXPECT_EQ(a.PosZ[i], b.PosZ[i]);
    EXPECT_EQ(a.NewX[i], b.NewX[i]);
    EXPECT_EQ(a.NewY[i], b.NewY[i]);
    EXPECT_EQ(a.NewZ[i], b.NewZ[i]);
    EXPECT_EQ(a.VelV[i], b.VelV[i]);
    EXPECT_EQ(a.VelU[i], b.VelU[i]);
    EXPECT_EQ(a.VelW[i], b.VelW[i]);
    EXPECT_EQ(a.NewV[i], b.NewV[i]);
    EXPECT_EQ(a.NewU[i], b.NewU[i]);
    EXPECT_EQ(a.NewW[i], b.NewW[i]);
  }
}

void ExpectFigureZeroFrom(const WorldState& w, int from) {
  for (int k = from; k <= MaxPondons; ++k) {
    EXPECT_EQ(w.FigX[k], 0) << k;
    EXPECT_EQ(w.FigY[k], 0) << k;
    EXPECT_EQ(w.FigZ[k], 0) << k;
  }
}

// The expected points follow (Ratio * P + Q) / (Ratio + 1). For ratio 3 the X value is (3 * 3 + 1)
// / 4 = 2.5, which lies nearer to P.
TEST(DivideSegment, DividesInTheRatioCountedFromQ) {
  const Point3 p{3, -6, 9}, q{1, 2, -3};
  const struct {
    double Ratio;
    Point3 Expected;
  } cases[] = {
      {1.0, {2, -2, 3}},         // the midpoint
      {0.0, {1, 2, -3}},         // Q itself
      {3.0, {2.5, -4, 6}},       // three quarters of the way to P
      {0.5, {5.0L / 3, -2.0L / 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ratio);
    const Point3 r = DivideSegment(c.Ratio, p, q);
    EXPECT_NEAR(static_cast<double>(r.X), static_cast<double>(c.Expected.X), 1e-15);
    EXPECT_NEAR(static_cast<double>(r.Y), static_cast<double>(c.Expected.Y), 1e-15);
    EXPECT_NEAR(static_cast<double>(r.Z), static_cast<double>(c.Expected.Z), 1e-15);
  }
  // Extended precision throughout: (1*1 + 2^-60) / 2 keeps its last bit.
  const Real tiny = std::ldexp(1.0L, -60);
  // 1 + 2^-60 needs 61 significant bits: it fits the 64 of an extended real but not the 53 of a
  // double, so one intermediate result held as a double would give exactly 0.5 and fail.
  EXPECT_EQ(DivideSegment(1.0, {1, 0, 0}, {tiny, 0, 0}).X, (1 + tiny) / 2);
}

TEST(BuildFigure, SpiralMatchesTheTableAndTouchesNoPondon) {
  WorldState w = FilledWorld();
  const WorldState before = w;
  w.FigureMode = true;
  w.FigureKind = BuiltInFigure::Spiral;
  BuildFigure(w);
  for (int k = 1; k <= SpiralPointCount; ++k) {
    SCOPED_TRACE(k);
    // Rounding the table to nine decimals can be off by 5e-10; the limit leaves a little room
    // above that.
    EXPECT_NEAR(static_cast<double>(w.FigX[k]), SpiralTable[k - 1][0], 6e-10);
    EXPECT_NEAR(static_cast<double>(w.FigY[k]), SpiralTable[k - 1][1], 6e-10);
    EXPECT_NEAR(static_cast<double>(w.FigZ[k]), SpiralTable[k - 1][2], 6e-10);
  }
  ExpectFigureZeroFrom(w, SpiralPointCount + 1);
  ExpectSamePondons(w, before, 1);
  EXPECT_EQ(w.CurrentFile, before.CurrentFile);
  EXPECT_EQ(w.PondonCount, 48);
}

TEST(BuildFigure, SpiralCentroidRatioIsExactlyOneHalf) {
  // Point 6 is point 3 reflected through the centroid of 1, 2 and 5; with
  // the ratio exactly 0.5 the centroid is (0.5 * P5 + M) / 1.5 to the bit.
  WorldState w;
  w.FigureMode = true;
  w.FigureKind = BuiltInFigure::Spiral;
  BuildFigure(w);
  // M is the midpoint of points 1 and 2, computed as a division with ratio 1. In Y, M is 0 and P5
  // is -0.707106781, so the centroid is -0.235702260 and reflecting P3, whose Y is 0, gives the
  // table's -0.471404521 for point 6.
  const Point3 m{(1 * w.FigX[2] + w.FigX[1]) / 2, (1 * w.FigY[2] + w.FigY[1]) / 2,
                 (1 * w.FigZ[2] + w.FigZ[1]) / 2};
  const Real gx = (0.5L * w.FigX[5] + m.X) / 1.5L;
  const Real gy = (0.5L * w.FigY[5] + m.Y) / 1.5L;
  const Real gz = (0.5L * w.FigZ[5] + m.Z) / 1.5L;
  // Exact equality holds only if the operations match in order and precision, so keep this
  // arithmetic in step with the construction.
  EXPECT_EQ(w.FigX[6], 2 * gx - w.FigX[3]);
  EXPECT_EQ(w.FigY[6], 2 * gy - w.FigY[3]);
  EXPECT_EQ(w.FigZ[6], 2 * gz - w.FigZ[3]);
}

TEST(BuildFigure, OtherFigureKindsLeaveEveryPointZero) {
  // None of these values may be taken for the spiral; the points start at 9, so the zeros must
  // really be written.
  for (const int kind : {0, 2, -1, 1000}) {
    SCOPED_TRACE(kind);
    WorldState w = FilledWorld();
    const WorldState before = w;
    w.FigureMode = true;
    w.FigureKind = static_cast<BuiltInFigure>(kind);
    BuildFigure(w);
    ExpectFigureZeroFrom(w, 1);
    ExpectSamePondons(w, before, 1);
  }
}

TEST(BuildFigure, EasySquareFillsSlotsOneToFourOnly) {
  WorldState w = FilledWorld();
  const WorldState before = w;
  w.FigureMode = false;
  // Spiral is set on purpose: with FigureMode off the kind must have no effect.
  w.FigureKind = BuiltInFigure::Spiral;
  BuildFigure(w);
  // The long double suffix matters, as 0.212 rounded to a double is a different value and the
  // exact comparisons below would fail. The corners go round a square of side 0.424 in the plane Y
  // = 0.212.
  const Real v = 0.212L;
  const Real corners[4][3] = {{v, v, -v}, {v, v, v}, {-v, v, v}, {-v, v, -v}};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.Present[i], 1);
    EXPECT_EQ(w.ParamA[i], 5.0L);
    EXPECT_EQ(w.ParamB[i], 1.5L);
    EXPECT_EQ(w.FigX[i], corners[i - 1][0]);
    EXPECT_EQ(w.FigY[i], corners[i - 1][1]);
    EXPECT_EQ(w.FigZ[i], corners[i - 1][2]);
    EXPECT_EQ(w.PosX[i], corners[i - 1][0]);
    EXPECT_EQ(w.PosY[i], corners[i - 1][1]);
    EXPECT_EQ(w.PosZ[i], corners[i - 1][2]);
    EXPECT_EQ(w.NewX[i], w.PosX[i]);
    EXPECT_EQ(w.NewY[i], w.PosY[i]);
    EXPECT_EQ(w.NewZ[i], w.PosZ[i]);
    for (const Real vel : {w.VelV[i], w.VelU[i], w.VelW[i], w.NewV[i], w.NewU[i], w.NewW[i]})
      EXPECT_EQ(vel, 0);
  }
  // Slots from 5 on keep their pondons, yet their figure points are cleared.
  ExpectSamePondons(w, before, 5);
  ExpectFigureZeroFrom(w, 5);
  EXPECT_EQ(w.PondonCount, 48);
  EXPECT_EQ(w.CurrentFile, before.CurrentFile);
  EXPECT_EQ(w.Scale, before.Scale);
}

TEST(BuildFigure, TwiceIsLikeOnce) {
  for (const bool figureMode : {false, true}) {
    SCOPED_TRACE(figureMode);
    WorldState once = FilledWorld();
    once.FigureMode = figureMode;
    once.FigureKind = BuiltInFigure::Spiral;
    BuildFigure(once);
    WorldState twice = once;
    twice.FigX[3] = 42;  // a drawing in between
    // Changed only for the square, which writes its positions again. The spiral leaves pondons
    // alone, so 42 would survive the second build and break the comparison.
    if (!figureMode) twice.PosX[2] = 42;  // a run in between
    BuildFigure(twice);
    EXPECT_EQ(twice.FigX, once.FigX);
    EXPECT_EQ(twice.FigY, once.FigY);
    EXPECT_EQ(twice.FigZ, once.FigZ);
    ExpectSamePondons(twice, once, 1);
  }
}

}  // namespace
}  // namespace corvanta
