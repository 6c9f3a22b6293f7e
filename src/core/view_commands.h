#pragma once
// The commands that turn, zoom and pan the picture, as changes of the
// world's view state in both display modes. The window redraws after each
// (the figure from its turn increments, the scene from its angles).

#include <cstdint>

#include "core/real.h"
#include "core/view.h"
#include "core/world_state.h"

namespace corvanta {

// A pad button: adds change to one turn increment of FigureAngles; in pondon
// mode the scene's angle takes the increment at once. The caller redraws,
// then calls EndPadTurn, which sets that increment back to 0.
void PadTurn(WorldState& w, Real Angles::*angle, Real change);
void EndPadTurn(WorldState& w, Real Angles::*angle);

// Zoom out (VelBack): Scale shrinks by 3 zoom steps while it is at least 9
// zoom steps, otherwise it is divided by one zoom step. Zoom in (VelForvard):
// Scale grows by 3 zoom steps.
void ZoomOut(WorldState& w, const ViewSteps& steps);
void ZoomIn(WorldState& w, const ViewSteps& steps);

// The angle and zoom steps of a track bar position 0..10; other positions
// leave the steps as they are.
void SetTrackBarSteps(ViewSteps& steps, int position);

// Moves the picture one pan step (Ctrl + an arrow key).
enum class PanDirection { Left, Right, Up, Down };
void Pan(WorldState& w, const ViewSteps& steps, PanDirection direction);

// The picture at its start scale, without pan (F8, and every batch picture).
void CentreView(WorldState& w);

// Where the last drags started, one press per button group.
struct DragStarts {
  std::int32_t LeftX = 0, LeftY = 0;    // last press of a button other than the right one
  std::int32_t RightX = 0, RightY = 0;  // last right-button press
};

void NoteDragStart(DragStarts& starts, bool rightButton, int x, int y);

// The smallest scale a right drag shrinks the picture to: a long drag
// downward stops there instead of passing zero and mirroring the picture.
inline constexpr Real DragScaleFloor = StartScale / 1000;

// A release at (x, y) ends a drag: with the right button it turns Psi and
// zooms, with the others it turns Phi and Teta, by the distance from the
// press, into the turn increments; in pondon mode the scene takes them at
// once and the increments are 0 again. A zoom that would shrink Scale below
// DragScaleFloor leaves it at the floor (or where it was, if already
// below). The caller redraws, then calls EndDrag.
void DragTo(WorldState& w, const ViewSteps& steps, const DragStarts& starts, bool rightButton,
            int x, int y);
// Without spinning the increments are used up by the one drawing.
void EndDrag(WorldState& w, bool spinning);

}  // namespace corvanta
