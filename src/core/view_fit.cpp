/*
 * Chooses the pan, and for a fit also the scale, from where the scene's angles put the live
 * pondons. A fit gathers the turned points into a box, takes the largest scale at which both
 * extents fit inside the margins, and shifts the box's middle to the picture's middle; centring
 * uses the points' mean and keeps the scale. The formulas invert the projection of
 * ScreenCoordinate and must change with it.
 */
#include "core/view_fit.h"

#include <algorithm>
#include <cmath>

#include "core/arithmetic_check.h"
#include "core/live_pondons.h"
#include "core/view.h"

namespace corvanta {

ViewBox LiveSceneBox(const WorldState& w) {
  // A local matrix, so w.RotMatrix stays as the last drawing left it.
  const RotationMatrix m = MakeRotationMatrix(w.SceneAngles);
  ViewBox b;
  for (const int i : LivePondons(w)) {
    const Point3 p = RotatePoint(m, w.FigX[i], w.FigY[i], w.FigZ[i]);
    b.Add(p.X, p.Z);
  }
  return b;
}

void ViewBox::Add(Real x, Real z) {
  if (!std::isfinite(x) || !std::isfinite(z)) return;
  // The first point sets both ends; growing from the zero defaults would pull the origin into the
  // box.
  if (Empty) {
    *this = {x, x, z, z, false};
    return;
  }
  MinX = std::min(MinX, x);
  MaxX = std::max(MaxX, x);
  MinZ = std::min(MinZ, z);
  MaxZ = std::max(MaxZ, z);
}

void FitView(WorldState& w, int width, int height, int margin) {
  ExceptionFlagKeeper keep;  // a view command, not simulation arithmetic
  FitViewToBox(w, LiveSceneBox(w), width, height, margin);
}

void FitViewToBox(WorldState& w, const ViewBox& b, int width, int height, int margin) {
  FitViewToBox(w, b, width, height, margin, margin);
}

void FitViewToBox(WorldState& w, const ViewBox& b, int width, int height, int marginX, int marginZ) {
  ExceptionFlagKeeper keep;  // a view command, not simulation arithmetic
  // Room for the box's extent, one pixel short of the margins on each axis
  // so that rounding to a pixel cannot push a point into them.
  const Real roomX = static_cast<Real>(width) - 2 - 2 * static_cast<Real>(marginX);
  const Real roomZ = static_cast<Real>(height) - 2 - 2 * static_cast<Real>(marginZ);
  if (b.Empty || roomX < 0 || roomZ < 0) return;
  const Real spanX = b.MaxX - b.MinX, spanZ = b.MaxZ - b.MinZ;
  Real scale = w.Scale;
  if (spanX > 0 || spanZ > 0) {
    // The projection halves coordinate * scale, hence the 2: width 800 with margin 80 leaves 638,
    // and a span of 4 gives scale 319. An axis without extent sets no limit.
    const Real byX = spanX > 0 ? 2 * roomX / spanX : HUGE_VALL;
    const Real byZ = spanZ > 0 ? 2 * roomZ / spanZ : HUGE_VALL;
    scale = std::min(byX, byZ);
  }
  // Stops a zero room with a real extent, or an overflowed quotient, before w is written.
  if (!std::isfinite(scale) || !(scale > 0)) return;
  w.Scale = scale;
  // The box's middle at the picture's middle pixel.
  const Real middleX = (b.MinX + b.MaxX) / 2, middleZ = (b.MinZ + b.MaxZ) / 2;
  // For width 800, CentreX 400, middle 1 and scale 319 this is 399.5 - 400 - 159.5 = -160.
  w.ShiftX = static_cast<Real>(width - 1) / 2 - static_cast<Real>(w.CentreX) - middleX * scale / 2;
  w.ShiftY = static_cast<Real>(height - 1) / 2 - static_cast<Real>(w.CentreY) - middleZ * scale / 2;
}

void CentreOnLivePondons(WorldState& w, int width, int height) {
  ExceptionFlagKeeper keep;  // a view command, not simulation arithmetic
  const RotationMatrix m = MakeRotationMatrix(w.SceneAngles);
  Real sumX = 0, sumZ = 0;
  int count = 0;
  for (const int i : LivePondons(w)) {
    const Point3 p = RotatePoint(m, w.FigX[i], w.FigY[i], w.FigZ[i]);
    if (!std::isfinite(p.X) || !std::isfinite(p.Z)) continue;
    sumX += p.X;
    sumZ += p.Z;
    ++count;
  }
  if (count == 0) return;
  const Real meanX = sumX / count, meanZ = sumZ / count;
  const Real shiftX = static_cast<Real>(width - 1) / 2 - static_cast<Real>(w.CentreX) - meanX * w.Scale / 2;
  const Real shiftY = static_cast<Real>(height - 1) / 2 - static_cast<Real>(w.CentreY) - meanZ * w.Scale / 2;
  // The sums can overflow even when each point is finite; both shifts are checked before either is
  // stored.
  if (!std::isfinite(shiftX) || !std::isfinite(shiftY)) return;
  w.ShiftX = shiftX;
  w.ShiftY = shiftY;
}

}  // namespace corvanta
