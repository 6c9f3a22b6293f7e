/*
 * Folds a run into at most capacity_ buckets. Both forms of Add go through AddMeasured, which asks
 * PlaceOf where the step belongs, merges neighbours if the buffer is full, then either opens a
 * bucket with the pair quantities measured or widens the last bucket's Low and High. The first
 * sample after Clear sets start_ and startLaw_, the base that Drift measures from.
 */
#include "core/run_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanta {

namespace {

constexpr Real RunQuantities::*kFields[] = {
    &RunQuantities::Spread,    &RunQuantities::VelocitySquares, &RunQuantities::MomentumX,
    &RunQuantities::MomentumY, &RunQuantities::MomentumZ,       &RunQuantities::Momentum,
    &RunQuantities::AngularMomentum, &RunQuantities::SmallestDistance, &RunQuantities::Energy,
    &RunQuantities::EnergyError, &RunQuantities::MomentumChange, &RunQuantities::AngularMomentumChange,
};
// The fields widened at every step. SmallestDistance is not among them: q still holds its default
// 0 there, which would pull Low down to 0.
constexpr Real RunQuantities::*kMotionFields[] = {
    &RunQuantities::Spread,    &RunQuantities::VelocitySquares, &RunQuantities::MomentumX,
    &RunQuantities::MomentumY, &RunQuantities::MomentumZ,       &RunQuantities::Momentum,
    &RunQuantities::AngularMomentum, &RunQuantities::MomentumChange, &RunQuantities::AngularMomentumChange,
};

template <typename Pick>
RunQuantities Combine(const RunQuantities& a, const RunQuantities& b, Pick pick) {
  // Fields outside kFields, such as the components of the angular momentum, keep a's value.
  RunQuantities q = a;
  for (auto f : kFields) {
    if (std::isnan(a.*f))
      q.*f = b.*f;
    else if (!std::isnan(b.*f))
      q.*f = pick(a.*f, b.*f);
  }
  return q;
}

// low and high widened to take v in (a NaN gives way to a number).
void Widen(Real& low, Real& high, Real v) {
  if (std::isnan(v)) return;
  if (std::isnan(low) || v < low) low = v;
  if (std::isnan(high) || v > high) high = v;
}

}  // namespace

RunQuantities Lowest(const RunQuantities& a, const RunQuantities& b) {
  return Combine(a, b, [](Real x, Real y) { return std::min(x, y); });
}

RunQuantities Highest(const RunQuantities& a, const RunQuantities& b) {
  return Combine(a, b, [](Real x, Real y) { return std::max(x, y); });
}

// At least 2, because merging a single bucket would free no place for the next.
RunSamples::RunSamples(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2)) {}

void RunSamples::Clear() {
  samples_.clear();
  width_ = 1;
  last_ = 0;
  lastTime_ = 0;
  conserved_ = {};
}

void RunSamples::Drift(const WorldState& w, Formula f, RunQuantities& q) {
  const Conservation now = ConservedBy(w);
  conserved_.Energy = conserved_.Energy && now.Energy;
  conserved_.Momentum = conserved_.Momentum && now.Momentum;
  MeasureDrift(start_, q);
  // Another law's energy is no error of the start's.
  if (f != startLaw_) q.EnergyError = std::numeric_limits<Real>::quiet_NaN();
}

// Merges in place: the write index never passes the read index. The merged bucket keeps the first
// one's Step, Time and At. An odd last bucket stays alone, so 5 buckets become 3.
void RunSamples::MergeNeighbours() {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < samples_.size(); k += 2) {
    RunSample merged = samples_[k];
    if (k + 1 < samples_.size()) {
      merged.Low = Lowest(merged.Low, samples_[k + 1].Low);
      merged.High = Highest(merged.High, samples_[k + 1].High);
    }
    samples_[kept++] = merged;
  }
  samples_.resize(kept);
  width_ *= 2;
}

// Works out the result of a merge without doing it, so that MeasuresEnergy can ask beforehand and
// agree with AddMeasured. With capacity 3, width 1 and buckets at 0, 1 and 2, step 3 merges; the
// last bucket then starts at 2 with width 2, so step 3 falls inside it and opens none.
RunSamples::Place RunSamples::PlaceOf(std::int64_t step) const {
  Place p;
  if (samples_.empty()) {
    p.Opens = true;
    return p;
  }
  if (step < samples_.back().Step) {
    p.LeftOut = true;
    return p;
  }
  std::int64_t lastStart = samples_.back().Step, width = width_;
  if (samples_.size() == capacity_ && step >= lastStart + width) {
    p.Merges = true;
    // The last bucket after the merge is the one of the last even index.
    lastStart = samples_[(samples_.size() - 1) / 2 * 2].Step;
    width *= 2;
  }
  p.Opens = step >= lastStart + width;
  return p;
}

void RunSamples::Add(std::int64_t step, const WorldState& w, Formula f) { AddMeasured(step, w, f, nullptr); }

void RunSamples::Add(std::int64_t step, const WorldState& w, Formula f, Real energy) {
  AddMeasured(step, w, f, &energy);
}

void RunSamples::AddMeasured(std::int64_t step, const WorldState& w, Formula f, const Real* energy) {
  const Place place = PlaceOf(step);
  if (place.LeftOut) return;
  last_ = step;
  lastTime_ = w.SimulatedTime;
  // Must precede the opening, which computes the bucket's Step from the doubled width_.
  if (place.Merges) MergeNeighbours();
  if (place.Opens) {
    RunSample s;
    // A bucket starts on a multiple of the width from the first sample.
    const std::int64_t first = samples_.empty() ? step : samples_.front().Step;
    // With the first sample at 10 and width 4, step 19 gives 10 + 9 / 4 * 4 = 18.
    s.Step = samples_.empty() ? step : first + (step - first) / width_ * width_;
    s.Time = w.SimulatedTime;
    MeasureMotion(w, s.At);
    // Formula::Zero has no energy, so this measures the distance without the costly pair terms;
    // the next line sets the energy.
    MeasurePairs(w, Formula::Zero, s.At);
    s.At.Energy = energy != nullptr && HasEnergy(f) ? *energy : RunEnergy(w, f);
    if (samples_.empty()) {
      start_ = s.At;
      startLaw_ = f;
    }
    Drift(w, f, s.At);
    s.Low = s.High = s.At;
    samples_.push_back(s);
    return;
  }
  RunSample& s = samples_.back();
  RunQuantities q;
  MeasureMotion(w, q);
  q.Energy = std::numeric_limits<Real>::quiet_NaN();  // measured at a bucket's first step only
  Drift(w, f, q);
  for (auto field : kMotionFields) Widen(s.Low.*field, s.High.*field, q.*field);
  const std::int64_t stride = PairStride();
  // At width 16 the stride is 4: offsets 4, 8 and 12 are measured here, offset 0 when the bucket
  // opened.
  if (stride == 0 || (step - s.Step) % stride != 0) return;
  MeasurePairs(w, Formula::Zero, q);
  Widen(s.Low.SmallestDistance, s.High.SmallestDistance, q.SmallestDistance);
}

}  // namespace corvanta
