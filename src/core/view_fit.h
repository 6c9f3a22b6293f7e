#pragma once
// Fit to window: the scale and pan that show every live pondon inside the
// picture, in the scene's current turn.

#include "core/world_state.h"

namespace corvanta {

// Sets Scale, ShiftX and ShiftY so that every live pondon of w is drawn
// inside the picture [0, width) x [0, height) with `margin` pixels to spare
// on every side, as large as that allows, the pondons' box centred. All
// live pondons on one point (or along one line seen end-on): the scale
// stays along the axis that has no extent, and they move to the centre.
// No live pondon, or no room inside the margins: nothing changes.
// CentreX, CentreY and SceneAngles are used as they are.
void FitView(WorldState& w, int width, int height, int margin);

}  // namespace corvanta
