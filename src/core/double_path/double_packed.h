#pragma once
// The live slots of a double world packed for the vector law, and what the
// law gives back: plain arrays, padded by one vector's lanes so that the
// vector code reads and writes whole vectors past the last live slot.

#include "core/slot_array.h"

namespace corvanta {

// Lanes of the pinned vector target (four doubles).
inline constexpr int DoubleLanes = 4;
inline constexpr int DoublePadded = MaxPondons + 2 * DoubleLanes;

// Entry a is slot Slot[a]; slots ascend with a. The first XOnlyCount
// entries are the live slots that move along x only (slots 1 to 5).
struct DoublePacked {
  int N = 0;
  int XOnlyCount = 0;
  int Slot[MaxPondons] = {};
  alignas(32) double X[DoublePadded] = {};
  alignas(32) double Y[DoublePadded] = {};
  alignas(32) double Z[DoublePadded] = {};
  alignas(32) double A[DoublePadded] = {};
  alignas(32) double B[DoublePadded] = {};
  alignas(32) double NegB[DoublePadded] = {};  // -B: (-B)/r is -(B/r) bit for bit
};

// Accelerations by packed entry; AY and AZ are 0 for the x-only entries.
struct DoubleAccelerationsPacked {
  alignas(32) double AX[DoublePadded];
  alignas(32) double AY[DoublePadded];
  alignas(32) double AZ[DoublePadded];
};

}  // namespace corvanta
