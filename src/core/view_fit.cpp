#include "core/view_fit.h"

#include <algorithm>
#include <cmath>

#include "core/arithmetic_check.h"
#include "core/live_pondons.h"
#include "core/view.h"

namespace corvanta {

ViewBox LiveSceneBox(const WorldState& w) {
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
  ExceptionFlagKeeper keep;  // a view command, not simulation arithmetic
  // Room for the box's extent, one pixel short of the margins on each axis
  // so that rounding to a pixel cannot push a point into them.
  const Real roomX = static_cast<Real>(width) - 2 - 2 * static_cast<Real>(margin);
  const Real roomZ = static_cast<Real>(height) - 2 - 2 * static_cast<Real>(margin);
  if (b.Empty || roomX < 0 || roomZ < 0) return;
  const Real spanX = b.MaxX - b.MinX, spanZ = b.MaxZ - b.MinZ;
  Real scale = w.Scale;
  if (spanX > 0 || spanZ > 0) {
    const Real byX = spanX > 0 ? 2 * roomX / spanX : HUGE_VALL;
    const Real byZ = spanZ > 0 ? 2 * roomZ / spanZ : HUGE_VALL;
    scale = std::min(byX, byZ);
  }
  if (!std::isfinite(scale) || !(scale > 0)) return;
  w.Scale = scale;
  // The box's middle at the picture's middle pixel.
  const Real middleX = (b.MinX + b.MaxX) / 2, middleZ = (b.MinZ + b.MaxZ) / 2;
  w.ShiftX = static_cast<Real>(width - 1) / 2 - static_cast<Real>(w.CentreX) - middleX * scale / 2;
  w.ShiftY = static_cast<Real>(height - 1) / 2 - static_cast<Real>(w.CentreY) - middleZ * scale / 2;
}

}  // namespace corvanta
