#include "core/run_samples.h"

#include <algorithm>
#include <cmath>

#include "core/arithmetic_check.h"
#include "core/live_pondons.h"

namespace corvanta {

RunQuantities MeasureRun(const WorldState& w) {
  ExceptionFlagKeeper keep;
  RunQuantities q;
  int live = 0;
  Real cx = 0, cy = 0, cz = 0;
  for (const int i : LivePondons(w)) {
    ++live;
    cx += w.PosX[i];
    cy += w.PosY[i];
    cz += w.PosZ[i];
    q.VelocitySquares += w.VelV[i] * w.VelV[i] + w.VelU[i] * w.VelU[i] + w.VelW[i] * w.VelW[i];
  }
  if (live == 0) return q;
  cx /= live;
  cy /= live;
  cz /= live;
  Real squares = 0;
  Real smallest = HUGE_VALL;  // squared, one root at the end
  for (const int i : LivePondons(w)) {
    const Real dx = w.PosX[i] - cx, dy = w.PosY[i] - cy, dz = w.PosZ[i] - cz;
    squares += dx * dx + dy * dy + dz * dz;
    for (const int j : LivePondons(w, i + 1)) {
      const Real ex = w.PosX[i] - w.PosX[j], ey = w.PosY[i] - w.PosY[j], ez = w.PosZ[i] - w.PosZ[j];
      smallest = std::min(smallest, ex * ex + ey * ey + ez * ez);
    }
  }
  q.Spread = std::sqrt(squares / live);
  q.SmallestDistance = live > 1 ? std::sqrt(smallest) : 0;
  return q;
}

RunSamples::RunSamples(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2)) {}

void RunSamples::Clear() {
  samples_.clear();
  stride_ = 1;
}

void RunSamples::Add(std::int64_t step, const WorldState& w) {
  if (!Wants(step)) return;
  if (samples_.size() == capacity_) {
    // Every other sample goes, and the stride doubles: what stays lies on
    // the new stride.
    stride_ *= 2;
    std::size_t kept = 0;
    for (const RunSample& s : samples_)
      if (s.Step % stride_ == 0) samples_[kept++] = s;
    samples_.resize(kept);
    if (step % stride_ != 0) return;
  }
  RunSample s;
  s.Step = step;
  s.Quantities = MeasureRun(w);
  s.Present = w.Present;
  s.PondonCount = w.PondonCount;
  s.PosX = w.PosX;
  s.PosY = w.PosY;
  s.PosZ = w.PosZ;
  s.VelV = w.VelV;
  s.VelU = w.VelU;
  s.VelW = w.VelW;
  samples_.push_back(s);
}

}  // namespace corvanta
