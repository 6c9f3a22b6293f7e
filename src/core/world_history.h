#pragma once
// Earlier states of the world, for rewinding and undoing: what a command
// changed is brought back exactly, bit for bit, while the view (turn, zoom,
// pan, centre) stays as the user has it now.

#include <cstddef>
#include <deque>
#include <optional>

#include "core/world_state.h"

namespace corvanta {

// Copies everything of `from` but the view into `into`: the slots and their
// copies, the time step, annihilation, the step count, the display mode and
// the figure, the current and start file names, and the record of the file
// (its filler bytes are that file's, which the next Save writes again).
void RestoreSimulation(WorldState& into, const WorldState& from);

// The last few states before the commands that can be undone.
class WorldHistory {
 public:
  static constexpr std::size_t Depth = 16;

  // Remembers w as the state before a command; the oldest goes beyond Depth.
  void Remember(const WorldState& w);
  // The state before the last command, taken out of the history; nullopt
  // when there is none.
  std::optional<WorldState> TakeLast();
  bool Empty() const { return states_.empty(); }
  std::size_t Size() const { return states_.size(); }

 private:
  std::deque<WorldState> states_;
};

}  // namespace corvanta
