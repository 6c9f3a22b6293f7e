#pragma once
// The run's quantities over time in a buffer of bounded size that does not
// alias: the run is cut into buckets of equal width in steps (one sample
// each), at most `capacity` of them. A bucket keeps the quantities at its
// first step and the smallest and largest value each quantity took inside
// it, so a peak shorter than a bucket still shows. When the buffer is full,
// each two neighbouring buckets become one and the width doubles.
//
// The one-pass quantities are measured at every step; the pair quantities
// (smallest distance, energy) cost as much as a step's law, so inside a
// bucket they are measured at PairStride() evenly spaced steps (at most
// PairsPerSample of them per bucket).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/formula.h"
#include "core/run_quantities.h"
#include "core/world_state.h"

namespace corvanta {

struct RunSample {
  std::int64_t Step = 0;       // the bucket's first step, counted from the buffer's start
  RunQuantities At;            // at that step
  RunQuantities Low, High;     // the extremes over the bucket's measured steps
};

class RunSamples {
 public:
  static constexpr std::int64_t PairsPerSample = 8;

  explicit RunSamples(std::size_t capacity = 600);

  // Forgets every sample; the width is 1 step again.
  void Clear();
  // The state after `step` under formula f; steps come in ascending order.
  void Add(std::int64_t step, const WorldState& w, Formula f);

  const std::vector<RunSample>& Samples() const { return samples_; }
  // How many steps one sample covers.
  std::int64_t StepsPerSample() const { return width_; }
  // Inside a bucket the pair quantities are measured every this many steps.
  std::int64_t PairStride() const { return width_ > PairsPerSample ? width_ / PairsPerSample : 1; }
  std::size_t Capacity() const { return capacity_; }

 private:
  void MergeNeighbours();

  std::size_t capacity_;
  std::int64_t width_ = 1;
  std::vector<RunSample> samples_;
};

// The extremes of a and b field by field (a NaN gives way to a number).
RunQuantities Lowest(const RunQuantities& a, const RunQuantities& b);
RunQuantities Highest(const RunQuantities& a, const RunQuantities& b);

}  // namespace corvanta
