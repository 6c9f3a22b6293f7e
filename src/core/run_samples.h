#pragma once
// The run's quantities over time in a buffer of bounded size that does not
// alias: the run is cut into buckets of equal width in steps (one sample
// each), at most `capacity` of them. A bucket keeps the quantities at its
// first step and the smallest and largest value each quantity took inside
// it, so a peak shorter than a bucket still shows. When the buffer is full,
// each two neighbouring buckets become one and the width doubles.
//
// The one-pass quantities are measured at every step. The pair quantities
// cost about as much as a step's law: the smallest distance is measured at
// each bucket's first step and, once a bucket is PairsPerSample * 4 steps
// wide or wider, at PairsPerSample evenly spaced steps inside it; the
// energy (its exponentials or powers cost several steps' worth) only at
// the buckets' first steps, whether or not a curve shows it, so that it is
// there when it is chosen after a run. Steps are numbered as the world
// counts them (StepCount), the times are the world's SimulatedTime.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/formula.h"
#include "core/run_quantities.h"
#include "core/world_state.h"

namespace corvanta {

struct RunSample {
  std::int64_t Step = 0;       // the bucket's first step, as the world counted it
  Real Time = 0;               // the simulated time after that step
  RunQuantities At;            // at that step
  RunQuantities Low, High;     // the extremes over the bucket's measured steps
};

class RunSamples {
 public:
  static constexpr std::int64_t PairsPerSample = 4;

  explicit RunSamples(std::size_t capacity = 600);

  // Forgets every sample; the width is 1 step again.
  void Clear();
  // The state after `step` under formula f; steps come in ascending order
  // (one lower than the last is left out).
  void Add(std::int64_t step, const WorldState& w, Formula f);
  // The same, with RunEnergy(w, f) measured beforehand (for instance on a
  // step's threads): where the sample measures the energy, it takes this.
  void Add(std::int64_t step, const WorldState& w, Formula f, Real energy);
  // Whether Add(step, w, f) would measure the energy: the step opens a
  // bucket and f has an energy.
  bool MeasuresEnergy(std::int64_t step, Formula f) const { return HasEnergy(f) && PlaceOf(step).Opens; }

  const std::vector<RunSample>& Samples() const { return samples_; }
  // The step and the time of the last Add (0 after Clear).
  std::int64_t LastStep() const { return last_; }
  Real LastTime() const { return lastTime_; }
  // How many steps one sample covers.
  std::int64_t StepsPerSample() const { return width_; }
  // Inside a bucket the smallest distance is measured every this many
  // steps; 0: only at its first step.
  std::int64_t PairStride() const { return width_ >= 4 * PairsPerSample ? width_ / PairsPerSample : 0; }
  std::size_t Capacity() const { return capacity_; }

 // What the worlds of every sample since Clear conserve (ConservedBy):
  // the drift curves of a quantity one of them does not keep show the law's
  // change, not the integrator's error.
  const Conservation& Conserved() const { return conserved_; }

 private:
  // Where Add(step) puts its sample.
  struct Place {
    bool LeftOut = false;  // lower than the last sample's step
    bool Merges = false;   // the buffer is full: neighbouring buckets are merged first
    bool Opens = false;    // a new bucket, which measures the pair quantities
  };
  Place PlaceOf(std::int64_t step) const;
  void AddMeasured(std::int64_t step, const WorldState& w, Formula f, const Real* energy);
  void MergeNeighbours();
  // q's drift from the first sample; the conservation of w noted.
  void Drift(const WorldState& w, Formula f, RunQuantities& q);

  std::size_t capacity_;
  std::int64_t width_ = 1;
  std::int64_t last_ = 0;
  Real lastTime_ = 0;
  std::vector<RunSample> samples_;
  RunQuantities start_;            // the first sample's: the drift is measured from it
  Formula startLaw_ = Formula::E;  // the formula of the first sample
  Conservation conserved_;
};

// The extremes of a and b field by field (a NaN gives way to a number).
RunQuantities Lowest(const RunQuantities& a, const RunQuantities& b);
RunQuantities Highest(const RunQuantities& a, const RunQuantities& b);

}  // namespace corvanta
