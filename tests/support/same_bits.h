#pragma once
// Bit-for-bit comparison of reals and worlds: a changed rounding anywhere
// shows, and a NaN equals itself.

#include <cstring>
#include <string>

#include "core/real.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta::test {

inline bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, RealBytes) == 0; }

inline bool SameBits(const SlotArray<Real>& a, const SlotArray<Real>& b) {
  for (int i = 0; i <= MaxPondons; ++i)
    if (!SameBits(a[i], b[i])) return false;
  return true;
}

// The first per-slot array (and slot) where the two worlds differ in any
// bit, then "Present"; empty when the slots are the same.
inline std::string FirstDifference(const WorldState& a, const WorldState& b) {
  struct Field {
    const char* Name;
    SlotArray<Real> WorldState::*Array;
  };
  static const Field fields[] = {
      {"ParamA", &WorldState::ParamA}, {"ParamB", &WorldState::ParamB},
      {"PosX", &WorldState::PosX},     {"PosY", &WorldState::PosY},
      {"PosZ", &WorldState::PosZ},     {"NewX", &WorldState::NewX},
      {"NewY", &WorldState::NewY},     {"NewZ", &WorldState::NewZ},
      {"VelV", &WorldState::VelV},     {"VelU", &WorldState::VelU},
      {"VelW", &WorldState::VelW},     {"NewV", &WorldState::NewV},
      {"NewU", &WorldState::NewU},     {"NewW", &WorldState::NewW},
      {"FigX", &WorldState::FigX},     {"FigY", &WorldState::FigY},
      {"FigZ", &WorldState::FigZ},
  };
  for (const Field& f : fields)
    for (int i = 0; i <= MaxPondons; ++i)
      if (!SameBits((a.*f.Array)[i], (b.*f.Array)[i]))
        return std::string(f.Name) + "[" + std::to_string(i) + "]";
  if (!(a.Present == b.Present)) return "Present";
  return {};
}

}  // namespace corvanta::test
