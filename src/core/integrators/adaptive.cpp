// adaptive: Dormand and Prince's explicit Runge-Kutta pair 8(5,3) with step
// size control. Order 8; 12 law evaluations an accepted step (11 stages and
// the accelerations at the end, which the next step starts with), 11 a
// rejected one.
//
// The state is the live slots' positions and velocities along the axes they
// move along, in a fixed order (slot by slot, x, y, z; then the velocities
// in the same order), and its rate is (velocity, acceleration). Every sum
// over stages runs in ascending stage order over the nonzero weights, and
// the error norm sums the components in the state's order, so the bits do
// not depend on the threads.
//
// The error of a try is the estimate of the 5th and 3rd order terms scaled
// by tol·(1 + max(|y0|, |y1|)) for each component, combined as
//   err = |h|·e5² / sqrt((e5² + 0.01·e3²)·n);
// a try with err ≤ 1 is taken. The next size is h·min(6, max(1/3, 0.9·err^(−1/8))),
// never larger than the last try after a rejection within the step, and
// never larger than dt.

#include <cmath>
#include <stdexcept>

#include "core/arithmetic_check.h"
#include "core/errors.h"
#include "core/integrators/dormand_prince_853.h"
#include "core/integrators/steps.h"
#include "core/live_pondons.h"
#include "core/number_text.h"

namespace corvanta {

namespace {

using dop853::A;
using dop853::B;
using dop853::E5;
using dop853::Stages;

constexpr int MaxComponents = 3 * MaxPondons;  // positions (and as many velocities)

// The third-order estimate's weights, B − BHH.
constexpr auto E3 = [] {
  std::array<Real, Stages> e{};
  for (int j = 0; j < Stages; ++j) e[j] = B[j];
  e[0] = B[0] - dop853::BHH0;
  e[8] = B[8] - dop853::BHH8;
  e[11] = B[11] - dop853::BHH11;
  return e;
}();

constexpr Real Safety = 0.9L;
constexpr Real LeastFactor = 1.0L / 3;
constexpr Real MostFactor = 6;
constexpr int MostTriesInAStep = 200;

// Which slot and axis each position component is.
struct Layout {
  int M = 0;  // position components; as many velocity components follow
  int Slot[MaxComponents];
  int Axis[MaxComponents];  // 0 x, 1 y, 2 z

  explicit Layout(const WorldState& w) {
    for (const int i : LivePondons(w)) {
      const int axes = MovesAlongYZ(i) ? 3 : 1;
      for (int k = 0; k < axes; ++k) Slot[M] = i, Axis[M] = k, ++M;
    }
  }
  int N() const { return 2 * M; }
};

using State = Real[2 * MaxComponents];

SlotArray<Real>& PositionAxis(Phase& p, int axis) { return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z; }
SlotArray<Real>& VelocityAxis(Phase& p, int axis) { return axis == 0 ? p.V : axis == 1 ? p.U : p.W; }
const SlotArray<Real>& AccelerationAxis(const Accelerations& a, int axis) {
  return axis == 0 ? a.X : axis == 1 ? a.Y : a.Z;
}

void Load(const Layout& l, Phase& p, State& y) {
  for (int c = 0; c < l.M; ++c) {
    y[c] = PositionAxis(p, l.Axis[c])[l.Slot[c]];
    y[l.M + c] = VelocityAxis(p, l.Axis[c])[l.Slot[c]];
  }
}

void Store(const Layout& l, const State& y, Phase& p) {
  for (int c = 0; c < l.M; ++c) {
    PositionAxis(p, l.Axis[c])[l.Slot[c]] = y[c];
    VelocityAxis(p, l.Axis[c])[l.Slot[c]] = y[l.M + c];
  }
}

// The rate at y, given the accelerations at y's positions.
void Rate(const Layout& l, const State& y, const Accelerations& a, State& k) {
  for (int c = 0; c < l.M; ++c) {
    k[c] = y[l.M + c];
    k[l.M + c] = AccelerationAxis(a, l.Axis[c])[l.Slot[c]];
  }
}

// to = y0 + h·Σ w_j·k_j over the stages j < count, ascending, nonzero weights;
// the law's arithmetic checks.
void Combine(const Layout& l, const State& y0, const State* k, const Real* w, int count, Real h, State& to) {
  ClearArithmeticFlags();
  for (int c = 0; c < l.N(); ++c) {
    Real s = 0;
    for (int j = 0; j < count; ++j)
      if (w[j] != 0) s = s + w[j] * k[j][c];
    to[c] = y0[c] + h * s;
  }
  KeepComputed(to);
  CheckArithmeticFlags();
  for (int c = 0; c < l.N(); ++c) CheckFinite(to[c]);
}

// The scaled error of a try (see the top); not the law's arithmetic, so
// its flags are put back, and an error that is no finite number is +inf.
Real ErrorOf(const Layout& l, const State& y0, const State& y1, const State* k, Real h, Real tol) {
  const ExceptionFlagKeeper keep;
  Real e5 = 0, e3 = 0;
  for (int c = 0; c < l.N(); ++c) {
    Real s5 = 0, s3 = 0;
    for (int j = 0; j < Stages; ++j) {
      if (E5[j] != 0) s5 = s5 + E5[j] * k[j][c];
      if (E3[j] != 0) s3 = s3 + E3[j] * k[j][c];
    }
    const Real scale = tol + tol * fmaxl(fabsl(y0[c]), fabsl(y1[c]));
    const Real r5 = s5 / scale, r3 = s3 / scale;
    e5 = e5 + r5 * r5;
    e3 = e3 + r3 * r3;
  }
  if (e5 == 0 && e3 == 0) return 0;
  const Real err = fabsl(h) * e5 / sqrtl((e5 + 0.01L * e3) * l.N());
  return std::isfinite(err) ? err : HUGE_VALL;
}

// The factor the controller changes the size by after a try of error err.
Real FactorFor(Real err) {
  const ExceptionFlagKeeper keep;
  if (err == 0) return MostFactor;
  if (!std::isfinite(err)) return LeastFactor;
  const Real f = Safety * expl(-0.125L * logl(err));
  return fminl(MostFactor, fmaxl(LeastFactor, f));
}

// h held to at most |largest| and `longest`, keeping its sign.
Real HeldSize(Real h, Real largest, Real longest) {
  const Real most = fminl(fabsl(largest), longest);
  return fabsl(h) > most ? copysignl(most, h) : h;
}

}  // namespace

Real AdaptiveStep(const Law& law, Phase& p, Accelerations& a, Real& size, Real largest, Real longest,
                  Real tolerance, std::int64_t& rejected) {
  const Layout l(law.World);
  State y0, y1, stage;
  State k[Stages];
  Load(l, p, y0);
  Rate(l, y0, a, k[0]);
  Phase at = p;  // the stages' positions, for the law
  Accelerations stageA{};
  bool rejectedHere = false;
  Real h = HeldSize(size, largest, longest);
  for (int tries = 1;; ++tries) {
    for (int i = 1; i < Stages; ++i) {
      Combine(l, y0, k, A[i], i, h, stage);
      Store(l, stage, at);
      law.AccelerationsAt(at, stageA);
      Rate(l, stage, stageA, k[i]);
    }
    Combine(l, y0, k, B, Stages, h, y1);
    const Real err = ErrorOf(l, y0, y1, k, h, tolerance);
    const Real factor = FactorFor(err);
    if (err <= 1) {
      Store(l, y1, p);
      law.AccelerationsAt(p, a);
      const ExceptionFlagKeeper keep;  // the controller's arithmetic
      size = HeldSize(h * (rejectedHere ? fminl(factor, 1) : factor), largest, HUGE_VALL);
      return h;
    }
    ++rejected;
    rejectedHere = true;
    if (tries == MostTriesInAStep)
      throw CorvantaError("adaptive: no step size down to " + RealToText(h) + " meets the tolerance " +
                          RealToText(tolerance));
    const ExceptionFlagKeeper keep;
    h = h * factor;
  }
}

}  // namespace corvanta
