#pragma once
// Fit to window: the scale and pan that show every live pondon inside the
// picture, in the scene's current turn; and the same for any set of turned
// points (a run's paths).

#include "core/real.h"
#include "core/world_state.h"

namespace corvanta {

// The extent of turned points across the screen (x') and down it (z'), in
// model units. Points that are not finite are left out.
struct ViewBox {
  Real MinX = 0, MaxX = 0, MinZ = 0, MaxZ = 0;
  bool Empty = true;
  void Add(Real x, Real z);
};

// The live pondons of w as the scene's turn (SceneAngles) shows them.
ViewBox LiveSceneBox(const WorldState& w);

// Sets Scale, ShiftX and ShiftY so that every point of the box is drawn
// inside the picture with `margin` pixels to spare, as FitView does for the
// live pondons; or marginX to spare left and right, marginZ above and below.
void FitViewToBox(WorldState& w, const ViewBox& box, int width, int height, int margin);
void FitViewToBox(WorldState& w, const ViewBox& box, int width, int height, int marginX, int marginZ);

// The window's Fit leaves this share of the picture's width free on the left
// and on the right, and of its height above and below: 10%.
constexpr int FitMarginOf(int size) { return size / 10; }

// Follow Centre: ShiftX and ShiftY such that the mean position of the live
// pondons, as the scene's turn shows it, is drawn at the picture's middle
// pixel; the scale stays. No live pondon: nothing changes.
void CentreOnLivePondons(WorldState& w, int width, int height);

// Sets Scale, ShiftX and ShiftY so that every live pondon of w is drawn
// inside the picture [0, width) x [0, height) with `margin` pixels to spare
// on every side, as large as that allows, the pondons' box centred. All
// live pondons on one point (or along one line seen end-on): the scale
// stays along the axis that has no extent, and they move to the centre.
// No live pondon, or no room inside the margins: nothing changes.
// CentreX, CentreY and SceneAngles are used as they are.
void FitView(WorldState& w, int width, int height, int margin);

}  // namespace corvanta
