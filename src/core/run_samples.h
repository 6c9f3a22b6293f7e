#pragma once
// What a run is watched by: the spread of the pondons, their smallest pair
// distance and the sum of their squared velocities, sampled after every
// step into a buffer of bounded size. When the buffer is full every other
// sample is dropped and only every second step of the old stride is taken
// from then on, so a run of any length keeps at most `capacity` samples,
// spread evenly over it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/real.h"
#include "core/slot_array.h"
#include "core/world_state.h"

namespace corvanta {

struct RunQuantities {
  Real Spread = 0;            // root mean square distance from the live pondons' centroid
  Real SmallestDistance = 0;  // the smallest distance of two live pondons (0 with fewer than 2)
  Real VelocitySquares = 0;   // sum of v² + u² + w² over the live slots
};

// Raises no floating-point flag that the step's check could see.
RunQuantities MeasureRun(const WorldState& w);

// One sample: the step (counted from the buffer's start), the quantities,
// and the live slots' positions and velocities.
struct RunSample {
  std::int64_t Step = 0;
  RunQuantities Quantities;
  SlotArray<Flag> Present;
  std::int32_t PondonCount = 0;  // the world's: its live slots are LivePondons(Present, PondonCount)
  SlotArray<Real> PosX, PosY, PosZ, VelV, VelU, VelW;
};

class RunSamples {
 public:
  explicit RunSamples(std::size_t capacity = 1024);

  // Forgets every sample; the next one taken is step 0.
  void Clear();
  // Whether the state after `step` is to be sampled (callers skip the
  // measuring otherwise).
  bool Wants(std::int64_t step) const { return step % stride_ == 0; }
  // Samples the state after `step` when Wants(step); the steps offered come
  // in ascending order.
  void Add(std::int64_t step, const WorldState& w);

  const std::vector<RunSample>& Samples() const { return samples_; }
  std::int64_t Stride() const { return stride_; }
  std::size_t Capacity() const { return capacity_; }

 private:
  std::size_t capacity_;
  std::int64_t stride_ = 1;
  std::vector<RunSample> samples_;
};

}  // namespace corvanta
