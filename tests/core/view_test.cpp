/*
 * Checks the way from model coordinates to pixels: three angles make a rotation matrix,
 * RotatePoint applies it, and ScreenCoordinate turns the new x into a column and the new z into a
 * row, while y is depth. ProjectScene and ProjectFigure do this for whole sets of slots. The
 * figure and the scene share w.RotMatrix, so the matrix made last is the one in force.
 * ProjectScene works from SceneAngles and leaves the model coordinates alone; ProjectFigure
 * overwrites them, and the tests call MakeFigureMatrix before it.
 */
#include "core/view.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>

namespace corvanta {
namespace {

// Rounded to Real, so its cosine comes out as a tiny number and not as 0.
constexpr Real HalfPi = std::numbers::pi_v<Real> / 2;

// Compares exactly, which zero angles allow. A negative zero, as from -sin(0), still passes
// because it equals 0.
void ExpectIdentity(const RotationMatrix& m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.M[r][c], r == c ? 1 : 0) << r << c;
}

TEST(RotationMatrix, ZeroAnglesGiveIdentity) {
  ExpectIdentity(MakeRotationMatrix({}));
  WorldState w;
  // A wrong entry put in beforehand: StartView has to rebuild the matrix, not rely on finding a
  // fresh one.
  w.RotMatrix.M[0][1] = 5;
  StartView(w, 400, 300);
  ExpectIdentity(w.RotMatrix);
  EXPECT_EQ(w.CentreX, 400);
  EXPECT_EQ(w.CentreY, 300);
  EXPECT_EQ(w.Scale, 120);
  EXPECT_EQ(w.FigureAngles, Angles{});
}

TEST(RotationMatrix, QuarterTurnsAboutEachAxis) {
  // Entries that a quarter turn fixes exactly; the rest are zero up to rounding.
  const struct {
    const char* Name;
    Angles A;
    // Each row yields one new coordinate. In the Teta case the last row {0, 1, 0} makes the new z
    // equal to the old y.
    Real Expected[3][3];
  } cases[] = {
      {"Teta", {HalfPi, 0, 0}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      {"Psi", {0, HalfPi, 0}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {"Phi", {0, 0, HalfPi}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RotationMatrix m = MakeRotationMatrix(c.A);
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) {
        // Entries of 1 and -1 come out exact, but those that should be 0 carry the rounding of
        // HalfPi and need a tolerance.
        if (c.Expected[r][col] != 0)
          EXPECT_EQ(m.M[r][col], c.Expected[r][col]) << r << col;
        else
          EXPECT_LT(std::fabs(m.M[r][col]), 1e-18L) << r << col;
      }
  }
}

TEST(RotationMatrix, IsRxRyRzForGeneralAngles) {
  // No angle is zero, so a wrong order of the three factors or a wrong sign shows; with a single
  // turn the order would not matter.
  const Angles cases[] = {{0.3L, -1.1L, 2.5L}, {-2.0L, 0.7L, 0.01L}, {3.0L, 3.0L, -3.0L}};
  for (const Angles& a : cases) {
    SCOPED_TRACE(static_cast<double>(a.Teta));
    const RotationMatrix m = MakeRotationMatrix(a);
    // Rx(Teta) * Ry(Psi) * Rz(Phi) multiplied out numerically.
    const Real ca = std::cos(a.Teta), sa = std::sin(a.Teta), cb = std::cos(a.Psi),
               sb = std::sin(a.Psi), cc = std::cos(a.Phi), sc = std::sin(a.Phi);
    const Real rx[3][3] = {{1, 0, 0}, {0, ca, -sa}, {0, sa, ca}};
    const Real ry[3][3] = {{cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb}};
    const Real rz[3][3] = {{cc, -sc, 0}, {sc, cc, 0}, {0, 0, 1}};
    Real xy[3][3] = {}, xyz[3][3] = {};
    // Matrix products depend on order. Since points are multiplied as columns, the turn about z
    // acts on a point first and the one about x last.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) xy[i][j] += rx[i][k] * ry[k][j];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) xyz[i][j] += xy[i][k] * rz[k][j];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(static_cast<double>(m.M[i][j]), static_cast<double>(xyz[i][j]), 1e-15)
            << i << j;
  }
}

TEST(RotationMatrix, FigureAndSceneTakeTheirOwnAngles) {
  WorldState w;
  w.FigureAngles = {0.25L, 0.5L, 0.75L};
  w.SceneAngles = {-1, 2, -0.5L};
  MakeFigureMatrix(w);
  const RotationMatrix figure = MakeRotationMatrix(w.FigureAngles);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(w.RotMatrix.M[r][c], figure.M[r][c]);
  // Overwrites the figure's matrix in the same field. The two sets of angles differ, so a mix-up
  // of the two would show.
  MakeSceneMatrix(w);
  const RotationMatrix scene = MakeRotationMatrix(w.SceneAngles);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(w.RotMatrix.M[r][c], scene.M[r][c]);
}

TEST(RotatePoint, SumsEachRowLeftToRight) {
  // Starts out all zero; the check that p.Y is 0 relies on it, as only the first row is filled.
  RotationMatrix m;
  m.M[0][0] = 1;
  m.M[0][1] = 1;
  m.M[0][2] = 1;
  // (1e20 + -1e20) + 1 is 1; summed right to left it would be 0.
  const Point3 p = RotatePoint(m, 1e20L, -1e20L, 1);
  EXPECT_EQ(p.X, 1);
  EXPECT_EQ(p.Y, 0);
}

TEST(ScreenCoordinate, RoundsHalvesToEvenAndRejectsWhatDoesNotFit) {
  constexpr Real Inf = std::numeric_limits<Real>::infinity();
  // The pixel is Centre + Coordinate * Scale / 2 + Shift, rounded once at the end: 100 + 1 * 60 +
  // 0 is 160, and 100 + 2.5 goes to the even 102. A result outside 32 bits, or one that is not a
  // number, gives nullopt.
  const struct {
    std::int32_t Centre;
    Real Coordinate, Scale, Shift;
    std::optional<std::int32_t> Expected;
  } cases[] = {
      {100, 1, 120, 0, 160},
      {100, 0, 120, 2.5L, 102},
      {100, 0, 120, 3.5L, 104},
      {0, 0, 120, -0.5L, 0},
      {0, 0, 120, -1.5L, -2},
      {0, 0.01L, 120, 0, 1},         // 0.6
      {200, -1, 120, 0.4L, 140},     // 140.4
      {0, 0, 0, 2147483647.0L, 2147483647},
      {0, 0, 0, 2147483647.5L, std::nullopt},  // rounds to 2^31
      {0, 0, 0, -2147483648.5L, -2147483648},  // rounds to the even -2^31
      {0, 0, 0, -2147483649.0L, std::nullopt},
      {100, 1e30L, 120, 0, std::nullopt},
      {100, 1e4930L, 120, 0, std::nullopt},  // the product overflows
      {100, Inf, 120, 0, std::nullopt},
      {100, -Inf, 120, 0, std::nullopt},
      {100, std::nanl(""), 120, 0, std::nullopt},
      {100, 0, 120, Inf, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.Coordinate) + static_cast<double>(c.Shift));
    // Has to come after the trace line, where turning 1e4930 into a double overflows and can set a
    // flag itself.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(ScreenCoordinate(c.Centre, c.Coordinate, c.Scale, c.Shift), c.Expected);
    // Even the refused cases must leave these flags clear, so a caller can't find an error raised
    // by a point that was merely too far away.
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
  }
}

// 801 / 2 is 400.5 and goes down to 400, while 803 / 2 is 401.5 and goes up to 402.
TEST(PictureCentre, HalvesRoundToEven) {
  const struct {
    std::int32_t Length, Centre;
  } cases[] = {{800, 400}, {801, 400}, {803, 402}, {1, 0}, {3, 2}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(PictureCentre(c.Length), c.Centre) << c.Length;
}

// Fills the screen and view arrays with -7, so a slot that a projection leaves alone can be told
// from one it wrote. No slot is live yet; the scene tests set Present themselves.
WorldState SceneWorld() {
  WorldState w;
  w.PondonCount = 48;
  w.CentreX = 200;
  w.CentreY = 150;
  w.Scale = 120;
  for (int i = 1; i <= MaxPondons; ++i) {
    w.ScreenX[i] = w.ScreenY[i] = -7;
    w.ViewX[i] = w.ViewY[i] = w.ViewZ[i] = -7;
  }
  return w;
}

TEST(ProjectScene, PlacesLiveSlotsAndSkipsTheRest) {
  WorldState w = SceneWorld();
  // With a Scale of 120 a unit is 60 pixels from the centre at 200, 150. Rows grow downwards, so z
  // = 1 gives 150 + 60 = 210.
  const struct {
    int Slot;
    FlagByte Present;
    Real X, Y, Z;
    FlagByte Drawable;
    std::int32_t ScreenX, ScreenY;
  } cases[] = {
      {1, 1, 1, 0, 0, 1, 260, 150},   // right of the centre
      {2, 1, 0, 0, 1, 1, 200, 210},   // below it
      {3, 1, 0, 1, 0, 1, 200, 150},   // depth only: on the centre
      {4, 0, 1, 1, 1, 0, -7, -7},     // not live: left alone
      {5, 1, 1e30L, 0, 0, 0, -7, -7},  // too far to draw
      {6, 1, 0, 0, std::nanl(""), 0, -7, -7},
      {48, 1, -1, 0, -1, 1, 140, 90},
  };
  for (const auto& c : cases) {
    w.Present[c.Slot] = c.Present;
    w.FigX[c.Slot] = c.X;
    w.FigY[c.Slot] = c.Y;
    w.FigZ[c.Slot] = c.Z;
  }
  w.PosX[1] = 99;  // the scene projects FigX, not PosX
  SlotArray<FlagByte> drawable;
  // An old mark on a slot that isn't live: ProjectScene must clear it, or the slot would be drawn
  // from stale coordinates.
  drawable[7] = 1;
  std::feclearexcept(FE_ALL_EXCEPT);
  ProjectScene(w, drawable);
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Slot);
    EXPECT_EQ(drawable[c.Slot], c.Drawable);
    EXPECT_EQ(w.ScreenX[c.Slot], c.ScreenX);
    EXPECT_EQ(w.ScreenY[c.Slot], c.ScreenY);
    // The identity turns nothing, NaN included; a slot not live keeps its old view.
    const Real rotatedX = RotatePoint(w.RotMatrix, c.X, c.Y, c.Z).X;
    // Compares bytes because a NaN is unequal even to itself. Slots 5 and 6 get a new view
    // although they can't be drawn; only slot 4 keeps its -7.
    EXPECT_EQ(RealToBytes(w.ViewX[c.Slot]), RealToBytes(c.Present ? rotatedX : -7));
  }
  EXPECT_EQ(drawable[7], 0);
}

TEST(ProjectScene, UsesTheSceneAnglesAndShift) {
  WorldState w = SceneWorld();
  w.SceneAngles = {HalfPi, 0, 0};  // y turns into z: depth becomes the screen row
  // Set to something else on purpose: if the scene took the figure's angles, the pixels below
  // would be off.
  w.FigureAngles = {0.3L, 0.3L, 0.3L};
  w.ShiftX = 10;
  w.ShiftY = -20;
  w.Present[1] = 1;
  w.FigY[1] = 1;
  SlotArray<FlagByte> drawable;
  ProjectScene(w, drawable);
  EXPECT_EQ(drawable[1], 1);
  EXPECT_EQ(w.ScreenX[1], 210);
  // The turned y adds 60 and the shift takes away 20: 150 + 60 - 20 = 190.
  EXPECT_EQ(w.ScreenY[1], 190);
  EXPECT_EQ(w.FigY[1], 1);  // model coordinates stay
}

TEST(ProjectFigure, TurnsPointsInPlace) {
  WorldState w = SceneWorld();
  for (int k = 1; k <= MaxPondons; ++k) {
    w.FigX[k] = k;
    w.FigY[k] = 0.5L * k;
    w.FigZ[k] = -0.25L * k;
  }
  const WorldState start = w;

  // Zero angles: nothing turns.
  w.FigureAngles = {};
  MakeFigureMatrix(w);
  SlotArray<FlagByte> drawable;
  // Goes by the count and not by Present, which is left unset here: slots 1 to 19 are placed, and
  // slot 20 keeps its old pixels.
  ProjectFigure(w, 19, drawable);
  EXPECT_EQ(w.FigX, start.FigX);
  EXPECT_EQ(w.FigY, start.FigY);
  EXPECT_EQ(w.FigZ, start.FigZ);
  EXPECT_EQ(w.ScreenX[2], 320);  // 200 + 2 * 60
  EXPECT_EQ(w.ScreenY[2], 120);  // 150 - 0.5 * 60
  EXPECT_EQ(drawable[19], 1);
  EXPECT_EQ(drawable[20], 0);
  EXPECT_EQ(w.ScreenX[20], -7);

}

TEST(ProjectFigure, TwoTurnsGoTwiceAsFarAsOne) {
  WorldState twice = SceneWorld(), once = SceneWorld();
  for (WorldState* w : {&twice, &once}) {
    w->FigX[1] = 1;
    w->FigY[1] = 2;
    w->FigZ[1] = 3;
  }
  twice.FigureAngles = {0.3L, 0, 0};
  once.FigureAngles = {0.6L, 0, 0};
  SlotArray<FlagByte> drawable;
  MakeFigureMatrix(twice);
  ProjectFigure(twice, 1, drawable);
  // Starts from the points the first call stored, so the same matrix applied twice turns them by
  // 0.3 + 0.3.
  ProjectFigure(twice, 1, drawable);
  MakeFigureMatrix(once);
  ProjectFigure(once, 1, drawable);
  EXPECT_EQ(twice.FigX[1], 1);
  EXPECT_NEAR(static_cast<double>(twice.FigY[1]), static_cast<double>(once.FigY[1]), 1e-15);
  EXPECT_NEAR(static_cast<double>(twice.FigZ[1]), static_cast<double>(once.FigZ[1]), 1e-15);
  // Guards against a pass where nothing turned at all: y should be 2 * cos(0.6) - 3 * sin(0.6),
  // about -0.04.
  EXPECT_NE(once.FigY[1], 2);
}

TEST(ProjectFigure, CountOutsideTheSlotsIsHarmless) {
  // Zero and negative counts place nothing but still clear old marks; 1000 is cut down to the
  // slots there are.
  for (const int count : {0, -3, 1000}) {
    SCOPED_TRACE(count);
    WorldState w = SceneWorld();
    w.FigureAngles = {0.5L, 0, 0};
    MakeFigureMatrix(w);
    w.FigY[1] = 1;
    w.FigY[48] = 1;
    SlotArray<FlagByte> drawable;
    drawable[1] = 1;
    ProjectFigure(w, count, drawable);
    const bool all = count > 0;
    EXPECT_EQ(drawable[1], all ? 1 : 0);
    EXPECT_EQ(drawable[48], all ? 1 : 0);
    // A turn by 0.5 takes y from 1 to about 0.88, so a changed value shows that the last slot was
    // reached.
    EXPECT_EQ(w.FigY[48] != 1, all);
  }
}

TEST(ProjectFigure, FarPointIsStoredButNotPlaced) {
  WorldState w = SceneWorld();
  w.FigureAngles = {};
  MakeFigureMatrix(w);
  w.FigX[1] = std::numeric_limits<Real>::infinity();
  // An ordinary point after the infinite one, to show that the loop carries on past a slot it
  // can't place.
  w.FigX[2] = 1;
  SlotArray<FlagByte> drawable;
  std::feclearexcept(FE_ALL_EXCEPT);
  ProjectFigure(w, 2, drawable);
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
  EXPECT_EQ(drawable[1], 0);
  EXPECT_EQ(w.ScreenX[1], -7);
  EXPECT_EQ(drawable[2], 1);
  EXPECT_EQ(w.ScreenX[2], 260);
}

}  // namespace
}  // namespace corvanta
