/*
 * Turns model points by a rotation matrix and maps them to whole screen pixels. The horizontal
 * pixel comes from the turned X and the vertical one from the turned Z; the turned Y has no part
 * in it. The scene's projection builds w.RotMatrix itself and leaves FigX..FigZ alone, while the
 * figure's takes the matrix it finds and overwrites FigX..FigZ. Both use that one matrix, so after
 * a scene projection the figure's must be built again before the figure is projected.
 */
#include "core/view.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "core/arithmetic_check.h"
#include "core/live_pondons.h"

namespace corvanta {
namespace {

std::optional<std::int32_t> RoundToScreen(std::int32_t centre, Real coordinate, Real scale,
                                          Real shift) {
  // With centre 400, coordinate 1.5, scale 120 and shift 10 this is 400 + 90 + 10 = 500.
  const Real v = (static_cast<Real>(centre) + (coordinate * scale) / 2) + shift;
  if (!std::isfinite(v)) return std::nullopt;
  // Round to nearest, halves to even (the default rounding mode). rint may
  // raise "inexact", which passes; nearbyint would save and restore the
  // whole floating-point environment for every point.
  const Real rounded = std::rint(v);
  // Checked while the value is still a Real, because converting one outside the 32-bit range to an
  // integer is undefined in C++.
  if (rounded < static_cast<Real>(std::numeric_limits<std::int32_t>::min()) ||
      rounded > static_cast<Real>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

// 1025 gives 512.5 and so 512; 1027 gives 513.5 and so 514.
std::int32_t PictureCentre(std::int32_t length) {
  return static_cast<std::int32_t>(std::nearbyint(static_cast<Real>(length) / 2));
}

void StartView(WorldState& w, std::int32_t centreX, std::int32_t centreY) {
  w.CentreX = centreX;
  w.CentreY = centreY;
  w.Scale = StartScale;
  w.FigureAngles = Angles{};
  MakeFigureMatrix(w);
}

RotationMatrix MakeRotationMatrix(const Angles& a) {
  // Each sine and cosine once: the same call on the same angle gives the
  // same bits wherever an entry uses it.
  const Real ca = std::cos(a.Teta), sa = std::sin(a.Teta);
  const Real cb = std::cos(a.Psi), sb = std::sin(a.Psi);
  const Real cc = std::cos(a.Phi), sc = std::sin(a.Phi);
  RotationMatrix r;
  auto& m = r.M;
  m[0][0] = cb * cc;
  m[0][1] = -cb * sc;
  m[0][2] = sb;
  m[1][0] = sa * sb * cc + ca * sc;
  m[1][1] = -sa * sb * sc + ca * cc;
  m[1][2] = -sa * cb;
  m[2][0] = -ca * sb * cc + sa * sc;
  m[2][1] = ca * sb * sc + sa * cc;
  m[2][2] = ca * cb;
  return r;
}

void MakeFigureMatrix(WorldState& w) { w.RotMatrix = MakeRotationMatrix(w.FigureAngles); }

void MakeSceneMatrix(WorldState& w) { w.RotMatrix = MakeRotationMatrix(w.SceneAngles); }

Point3 RotatePoint(const RotationMatrix& m, Real x, Real y, Real z) {
  const auto& e = m.M;
  return {(e[0][0] * x + e[0][1] * y) + e[0][2] * z, (e[1][0] * x + e[1][1] * y) + e[1][2] * z,
          (e[2][0] * x + e[2][1] * y) + e[2][2] * z};
}

std::optional<std::int32_t> ScreenCoordinate(std::int32_t centre, Real coordinate, Real scale,
                                             Real shift) {
  ExceptionFlagKeeper keep;
  return RoundToScreen(centre, coordinate, scale, shift);
}

namespace {

// Sets ScreenX, ScreenY of slot i from the rotated point when both fit.
FlagByte PlaceOnScreen(WorldState& w, int i, const Point3& p) {
  const auto sx = RoundToScreen(w.CentreX, p.X, w.Scale, w.ShiftX);
  const auto sy = RoundToScreen(w.CentreY, p.Z, w.Scale, w.ShiftY);
  // Both axes must fit before either is stored, so a skipped point keeps its old pair, not a mix
  // of new and old.
  if (!sx || !sy) return 0;
  w.ScreenX[i] = *sx;
  w.ScreenY[i] = *sy;
  return 1;
}

}  // namespace

void ProjectScene(WorldState& w, SlotArray<FlagByte>& drawable) {
  ExceptionFlagKeeper keep;
  MakeSceneMatrix(w);
  drawable = SlotArray<FlagByte>{};
  for (const int i : LivePondons(w)) {
    const Point3 p = RotatePoint(w.RotMatrix, w.FigX[i], w.FigY[i], w.FigZ[i]);
    w.ViewX[i] = p.X;
    w.ViewY[i] = p.Y;
    w.ViewZ[i] = p.Z;
    drawable[i] = PlaceOnScreen(w, i, p);
  }
}

void ProjectFigure(WorldState& w, int count, SlotArray<FlagByte>& drawable) {
  ExceptionFlagKeeper keep;
  drawable = SlotArray<FlagByte>{};
  const int last = HeldToSlots(count);
  for (int k = 1; k <= last; ++k) {
    // The result goes back into FigX..FigZ, so a second call with the same matrix turns the points
    // a second time.
    const Point3 p = RotatePoint(w.RotMatrix, w.FigX[k], w.FigY[k], w.FigZ[k]);
    w.FigX[k] = p.X;
    w.FigY[k] = p.Y;
    w.FigZ[k] = p.Z;
    drawable[k] = PlaceOnScreen(w, k, p);
  }
}

}  // namespace corvanta
