#pragma once
// View maths shared by the scene and the figure drawing: the rotation matrix
// from an angle triple, and the projection of points to screen pixels.

#include <cstdint>
#include <optional>

#include "core/point3.h"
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

// Start values of the view fields of the world state.
inline constexpr Real StartScale = 120.0L;

// A pondon's number is drawn with its top-left corner this many pixels to
// the right of and below the pondon's point.
inline constexpr int SceneNumberOffset = 2;

// Round(length / 2), halves to the even integer: CentreX from the window's
// outer width, CentreY from the top edge of the bottom panel.
std::int32_t PictureCentre(std::int32_t length);

// Start-up's view: CentreX, CentreY, Scale = StartScale, FigureAngles = 0,
// then MakeFigureMatrix (RotMatrix = identity).
void StartView(WorldState& w, std::int32_t centreX, std::int32_t centreY);

// Rx(Teta) * Ry(Psi) * Rz(Phi); sines and cosines taken for every entry.
RotationMatrix MakeRotationMatrix(const Angles& a);
void MakeFigureMatrix(WorldState& w);  // RotMatrix from FigureAngles
void MakeSceneMatrix(WorldState& w);   // RotMatrix from SceneAngles

// RotMatrix * (x, y, z), each row summed left to right.
Point3 RotatePoint(const RotationMatrix& m, Real x, Real y, Real z);

// Round((centre + (coordinate * scale) / 2) + shift), to the nearest integer
// with halves to even. nullopt when the value is not finite or lies outside
// the 32-bit range: such a point is not drawn. Raises no floating-point
// exception flag that was clear before the call.
//
// Which functions skip non-drawable points: ProjectScene and ProjectFigure
// still store the rotated coordinates of such a point, but leave its
// ScreenX and ScreenY as they were and set drawable[i] = 0; the drawings
// (scene and figure) skip every point, and every line to a point, whose
// drawable flag is 0. Neither projection raises an error or leaves a
// floating-point exception flag raised for far or non-finite points.
std::optional<std::int32_t> ScreenCoordinate(std::int32_t centre, Real coordinate, Real scale,
                                             Real shift);

// The scene's projection: MakeSceneMatrix, then for every present slot
// ViewX..ViewZ and ScreenX, ScreenY from FigX..FigZ. drawable[i] says whether
// slot i got a screen position (absent slots: 0, their values kept).
void ProjectScene(WorldState& w, SlotArray<FlagByte>& drawable);

// The figure's projection of points 1..count: turns FigX..FigZ in place by
// RotMatrix (all three rotated before storing) and sets ScreenX, ScreenY.
// The caller builds RotMatrix first (MakeFigureMatrix). count <= 0 does
// nothing; count is capped at MaxPondons. drawable[k] is 0 beyond count.
void ProjectFigure(WorldState& w, int count, SlotArray<FlagByte>& drawable);

}  // namespace corvanta
