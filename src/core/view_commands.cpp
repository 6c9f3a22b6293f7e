/*
 * Changes the turn, scale and pan of a WorldState for buttons, keys and mouse drags, by the step
 * sizes in a ViewSteps. Turns go into FigureAngles first and, outside figure mode, from there into
 * SceneAngles. A drag runs NoteDragStart at the press, DragTo at the release and EndDrag after the
 * redraw.
 */
#include "core/view_commands.h"

namespace corvanta {

namespace {

struct TrackStep {
  Real AngleStep;
  Real ZoomStep;
};

constexpr TrackStep TrackSteps[11] = {
    {0.0005L, 0.5L}, {0.001L, 1.0L}, {0.002L, 2.0L}, {0.003L, 3.0L}, {0.005L, 5.0L},
    {0.01L, 7.0L},   {0.05L, 10.0L}, {0.1L, 15.0L},  {0.5L, 20.0L},  {1.0L, 30.0L},
    {2.0L, 50.0L},
};

// value turned by the distance from `from` to `to` times step, in the
// direction `sign` gives for a positive distance.
void TurnByDistance(Real& value, std::int64_t from, std::int64_t to, Real step, int sign) {
  // With sign -1 and a step of 0.01, going from 100 to 130 lowers value by 0.3; equal coordinates
  // change nothing.
  if (to > from) value = value + sign * (static_cast<Real>(to - from) * step);
  if (to < from) value = value - sign * (static_cast<Real>(from - to) * step);
}

}  // namespace

void PadTurn(WorldState& w, Real Angles::*angle, Real change) {
  w.FigureAngles.*angle = w.FigureAngles.*angle + change;
  // The scene takes the whole increment, not just change: from 0, two calls of 0.1 without
  // EndPadTurn between them turn it by 0.3.
  if (!w.FigureMode) w.SceneAngles.*angle = w.SceneAngles.*angle + w.FigureAngles.*angle;
}

void EndPadTurn(WorldState& w, Real Angles::*angle) { w.FigureAngles.*angle = 0; }

void ZoomOut(WorldState& w, const ViewSteps& steps) {
  // Subtracting 3 steps from at least 9 leaves at least 6, so this branch cannot reach zero: with
  // a step of 2, 18 becomes 12, which is then halved to 6.
  if (w.Scale >= 9 * steps.ZoomStep)
    w.Scale = w.Scale - 3 * steps.ZoomStep;
  else
    w.Scale = w.Scale / steps.ZoomStep;
}

void ZoomIn(WorldState& w, const ViewSteps& steps) { w.Scale = w.Scale + 3 * steps.ZoomStep; }

void SetTrackBarSteps(ViewSteps& steps, int position) {
  if (position < 0 || position > 10) return;
  steps.AngleStep = TrackSteps[position].AngleStep;
  steps.ZoomStep = TrackSteps[position].ZoomStep;
}

void Pan(WorldState& w, const ViewSteps& steps, PanDirection direction) {
  switch (direction) {
    case PanDirection::Left: w.ShiftX = w.ShiftX - steps.PanStep; break;
    case PanDirection::Right: w.ShiftX = w.ShiftX + steps.PanStep; break;
    case PanDirection::Up: w.ShiftY = w.ShiftY - steps.PanStep; break;
    case PanDirection::Down: w.ShiftY = w.ShiftY + steps.PanStep; break;
  }
}

void CentreView(WorldState& w) {
  w.Scale = StartScale;
  w.ShiftX = 0;
  w.ShiftY = 0;
}

void NoteDragStart(DragStarts& starts, bool rightButton, int x, int y) {
  if (rightButton) {
    starts.RightX = x;
    starts.RightY = y;
  } else {
    starts.LeftX = x;
    starts.LeftY = y;
  }
}

void DragTo(WorldState& w, const ViewSteps& steps, const DragStarts& starts, bool rightButton,
            int x, int y) {
  Angles& inc = w.FigureAngles;
  if (rightButton) {
    TurnByDistance(inc.Psi, starts.RightX, x, steps.AngleStep, -1);
    const Real before = w.Scale;
    TurnByDistance(w.Scale, starts.RightY, y, steps.ZoomStep, -1);
    // Only a shrinking zoom is held here, so a scale already below the floor can still grow.
    if (w.Scale < DragScaleFloor && w.Scale < before)
      w.Scale = before < DragScaleFloor ? before : DragScaleFloor;
  } else {
    TurnByDistance(inc.Phi, starts.LeftX, x, steps.AngleStep, -1);
    TurnByDistance(inc.Teta, starts.LeftY, y, steps.AngleStep, +1);
  }
  if (w.FigureMode) return;
  Angles& scene = w.SceneAngles;
  if (rightButton) {
    scene.Psi = scene.Psi + inc.Psi;
  } else {
    scene.Phi = scene.Phi + inc.Phi;
    scene.Teta = scene.Teta + inc.Teta;
  }
  // Without this the next drag would add the same turn to the scene again.
  inc = Angles{};
}

void EndDrag(WorldState& w, bool spinning) {
  if (!spinning) w.FigureAngles = Angles{};
}

}  // namespace corvanta
