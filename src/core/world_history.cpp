#include "core/world_history.h"

namespace corvanta {

void RestoreSimulation(WorldState& into, const WorldState& from) {
  WorldState restored = from;
  // The view as it is now.
  restored.ViewX = into.ViewX;
  restored.ViewY = into.ViewY;
  restored.ViewZ = into.ViewZ;
  restored.ScreenX = into.ScreenX;
  restored.ScreenY = into.ScreenY;
  restored.ShiftX = into.ShiftX;
  restored.ShiftY = into.ShiftY;
  restored.FigureAngles = into.FigureAngles;
  restored.SceneAngles = into.SceneAngles;
  restored.RotMatrix = into.RotMatrix;
  restored.Scale = into.Scale;
  restored.CentreX = into.CentreX;
  restored.CentreY = into.CentreY;
  // A run in progress goes on (or stays stopped) as it is.
  restored.StopRequested = into.StopRequested;
  into = restored;
}

void WorldHistory::Remember(const WorldState& w) {
  states_.push_back(w);
  if (states_.size() > Depth) states_.pop_front();
}

std::optional<WorldState> WorldHistory::TakeLast() {
  if (states_.empty()) return std::nullopt;
  WorldState last = states_.back();
  states_.pop_back();
  return last;
}

}  // namespace corvanta
