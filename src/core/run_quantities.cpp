#include "core/run_quantities.h"

#include <algorithm>
#include <cmath>

#include "core/arithmetic_check.h"
#include "core/interaction.h"
#include "core/live_pondons.h"
#include "core/worker_pool.h"

namespace corvanta {

void MeasureMotion(const WorldState& w, RunQuantities& q) {
  ExceptionFlagKeeper keep;
  // The spread from the mean of r² and the centroid
  // (sum |r - c|² = sum |r|² - n |c|²). Three passes of a few sums each:
  // the sums then stay in the FPU's registers (one pass of all ten keeps
  // them in memory, each 80-bit store and load in the chain of its sum).
  int live = 0;
  Real cx = 0, cy = 0, cz = 0, r2 = 0;
  for (const int i : LivePondons(w)) {
    ++live;
    const Real x = w.PosX[i], y = w.PosY[i], z = w.PosZ[i];
    cx += x;
    cy += y;
    cz += z;
    r2 += x * x + y * y + z * z;
  }
  Real squares = 0, px = 0, py = 0, pz = 0;
  for (const int i : LivePondons(w)) {
    const Real v = w.VelV[i], u = w.VelU[i], s = w.VelW[i];
    squares += v * v + u * u + s * s;
    px += v;
    py += u;
    pz += s;
  }
  Real lx = 0, ly = 0, lz = 0;
  for (const int i : LivePondons(w)) {
    const Real x = w.PosX[i], y = w.PosY[i], z = w.PosZ[i];
    const Real v = w.VelV[i], u = w.VelU[i], s = w.VelW[i];
    lx += y * s - z * u;
    ly += z * v - x * s;
    lz += x * u - y * v;
  }
  q.VelocitySquares = squares;
  q.MomentumX = px;
  q.MomentumY = py;
  q.MomentumZ = pz;
  q.Momentum = std::sqrt(px * px + py * py + pz * pz);
  q.AngularMomentum = std::sqrt(lx * lx + ly * ly + lz * lz);
  q.AngularMomentumX = lx;
  q.AngularMomentumY = ly;
  q.AngularMomentumZ = lz;
  q.Spread = 0;
  if (live == 0) return;
  cx /= live;
  cy /= live;
  cz /= live;
  q.Spread = std::sqrt(std::max<Real>(0, r2 / live - (cx * cx + cy * cy + cz * cz)));
}

Conservation ConservedBy(const WorldState& w) {
  Conservation c;
  int first = 0;  // slots count from 1
  for (const int i : LivePondons(w)) {
    if (first == 0)
      first = i;
    else if (!(w.ParamA[i] == w.ParamA[first]) || !(w.ParamB[i] == w.ParamB[first]))
      c.Energy = false;
    if (!MovesAlongYZ(i)) c.Momentum = false;
  }
  c.Momentum = c.Momentum && c.Energy;
  return c;
}

void MeasureDrift(const RunQuantities& start, RunQuantities& q) {
  ExceptionFlagKeeper keep;
  const auto length = [](Real x, Real y, Real z) { return std::sqrt(x * x + y * y + z * z); };
  q.MomentumChange = length(q.MomentumX - start.MomentumX, q.MomentumY - start.MomentumY, q.MomentumZ - start.MomentumZ);
  q.AngularMomentumChange = length(q.AngularMomentumX - start.AngularMomentumX,
                                   q.AngularMomentumY - start.AngularMomentumY,
                                   q.AngularMomentumZ - start.AngularMomentumZ);
  q.EnergyError = start.Energy != 0 ? std::fabs(q.Energy - start.Energy) / std::fabs(start.Energy)
                                    : std::numeric_limits<Real>::quiet_NaN();
}

namespace {

// The factor of the potential the editor shows for the pull of a pondon with
// parameter b at distance r: the potential is a * (1 - factor).
Real PotentialFactor(Formula f, Real b, Real r) {
  if (f == Formula::E) return std::exp(-b / r);
  return Power(r, b / r);
}

}  // namespace

namespace {

// The energy's pair values, worked out in units that any thread may do,
// then added up on one thread in the ordered pairs' order.
//
// The sum runs over the ordered pairs (i, j), i != j, each adding the
// potential of j's pull on i at their distance. The distance of (j, i) is
// that of (i, j), bit for bit (the differences only change sign), and where
// the two have B of the same bits so is the factor: each unordered pair's
// distance and factors are worked out once, in row a (the pairs (a, b),
// b > a), and the terms are then added as computing each alone gives them.
class EnergyPairs {
 public:
  EnergyPairs(const WorldState& w, Formula f) : w_(w), f_(f) {
    for (const int i : LivePondons(w)) live_[n_++] = i;
  }

  // Unit u does rows u and n - 2 - u, n pairs in all (the middle row of an
  // odd count alone), so that the units take about the same time. A unit
  // writes only its own rows' cache lines.
  WorkerPool::Phases Units() const {
    WorkerPool::Phases p;
    p.End[0] = n_ / 2;
    return p;
  }
  void operator()(int unit, int thread) {
    if (thread == 0) return Rows(unit);  // the caller keeps its flags around the whole
    ExceptionFlagKeeper keep;            // a worker's are the step's to look at
    Rows(unit);
  }

  Real Sum(Real sign) const {
    Real kinetic = 0, pairs = 0;
    for (int a = 0; a < n_; ++a) {
      const int i = live_[a];
      kinetic += w_.VelV[i] * w_.VelV[i] + w_.VelU[i] * w_.VelU[i] + w_.VelW[i] * w_.VelW[i];
      for (int b = 0; b < a; ++b) pairs += w_.ParamA[live_[b]] * (1 - back_[b][a]);
      for (int b = a + 1; b < n_; ++b) pairs += w_.ParamA[live_[b]] * (1 - ahead_[a][b]);
    }
    return kinetic / 2 + sign * pairs / 2;
  }

 private:
  void Rows(int unit) {
    Row(unit);
    if (n_ - 2 - unit != unit) Row(n_ - 2 - unit);
  }
  void Row(int a) {
    const int i = live_[a];
    for (int b = a + 1; b < n_; ++b) {
      const int j = live_[b];
      const Real dx = w_.PosX[i] - w_.PosX[j], dy = w_.PosY[i] - w_.PosY[j], dz = w_.PosZ[i] - w_.PosZ[j];
      const Real r = std::sqrt(dx * dx + dy * dy + dz * dz);
      ahead_[a][b] = PotentialFactor(f_, w_.ParamB[j], r);
      back_[a][b] = SameRealBits(w_.ParamB[i], w_.ParamB[j]) ? ahead_[a][b] : PotentialFactor(f_, w_.ParamB[i], r);
    }
  }

  const WorldState& w_;
  const Formula f_;
  int live_[MaxPondons];
  int n_ = 0;
  // Of the pair (a, b), a < b: b's pull on a, and a's on b.
  alignas(64) Real ahead_[MaxPondons][MaxPondons];
  alignas(64) Real back_[MaxPondons][MaxPondons];
};

// Under E the law pulls along +grad Ve, under P along -grad Vp.
Real EnergySign(Formula f) { return f == Formula::E ? -1 : 1; }

}  // namespace

Real RunEnergy(const WorldState& w, Formula f) {
  if (!HasEnergy(f)) return NAN;
  ExceptionFlagKeeper keep;
  EnergyPairs pairs(w, f);
  for (int unit = 0; unit < pairs.Units().Units(); ++unit) pairs(unit, 0);
  return pairs.Sum(EnergySign(f));
}

Real RunEnergy(const WorldState& w, Formula f, WorkerPool& pool, int threads) {
  if (!HasEnergy(f)) return NAN;
  ExceptionFlagKeeper keep;
  EnergyPairs pairs(w, f);
  const WorkerPool::Phases units = pairs.Units();
  if (units.Units() > 0) pool.Run(threads, units, pairs);
  return pairs.Sum(EnergySign(f));
}

void MeasurePairs(const WorldState& w, Formula f, RunQuantities& q) {
  ExceptionFlagKeeper keep;
  int live = 0;
  Real smallest = HUGE_VALL;  // squared, one root at the end
  for (const int i : LivePondons(w)) {
    ++live;
    for (const int j : LivePondons(w, i + 1)) {
      const Real ex = w.PosX[i] - w.PosX[j], ey = w.PosY[i] - w.PosY[j], ez = w.PosZ[i] - w.PosZ[j];
      smallest = std::min(smallest, ex * ex + ey * ey + ez * ez);
    }
  }
  q.SmallestDistance = live > 1 ? std::sqrt(smallest) : 0;
  q.Energy = RunEnergy(w, f);
}

RunQuantities MeasureRun(const WorldState& w, Formula f) {
  RunQuantities q;
  MeasureMotion(w, q);
  MeasurePairs(w, f, q);
  return q;
}

}  // namespace corvanta
