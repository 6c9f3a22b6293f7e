#pragma once
// View maths shared by the scene and the figure drawing: the rotation matrix
// from an angle triple, and the projection of points to screen pixels.

#include <cstdint>
#include <optional>

#include "core/real.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta {

// The view steps of the window (pan, zoom and rotation steps) with their
// start values.
struct ViewSteps {
  Real PanStep = 5.0L;
  Real ZoomStep = 3.0L;
  Real AngleStep = 0.01L;
};

// Rx(Teta) * Ry(Psi) * Rz(Phi); sines and cosines taken for every entry.
RotationMatrix MakeRotationMatrix(const Angles& a);
void MakeFigureMatrix(WorldState& w);  // RotMatrix from FigureAngles
void MakeSceneMatrix(WorldState& w);   // RotMatrix from SceneAngles

// RotMatrix * (x, y, z), each row summed left to right.
struct Rotated {
  Real X = 0, Y = 0, Z = 0;
};
Rotated RotatePoint(const RotationMatrix& m, Real x, Real y, Real z);

// Round((centre + (coordinate * scale) / 2) + shift), to the nearest integer
// with halves to even. nullopt when the value is not finite or lies outside
// the 32-bit range: such a point is not drawn.
std::optional<std::int32_t> ScreenCoordinate(std::int32_t centre, Real coordinate, Real scale,
                                             Real shift);

// The scene's projection: MakeSceneMatrix, then for every present slot
// ViewX..ViewZ and ScreenX, ScreenY from FigX..FigZ. drawable[i] says whether
// slot i got a screen position (absent slots: 0, their values kept).
void ProjectScene(WorldState& w, SlotArray<Flag>& drawable);

// The figure's projection of points 1..count: turns FigX..FigZ in place by
// RotMatrix (all three rotated before storing) and sets ScreenX, ScreenY.
// The caller builds RotMatrix first (MakeFigureMatrix).
void ProjectFigure(WorldState& w, int count, SlotArray<Flag>& drawable);

}  // namespace corvanta
