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

#include <array>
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

  explicit Layout(const LivePondons& live) {
    for (const int i : live) {
      const int axes = MovesAlongYZ(i) ? 3 : 1;
      for (int k = 0; k < axes; ++k) Slot[M] = i, Axis[M] = k, ++M;
    }
  }
  int N() const { return 2 * M; }
};

template <typename T>
using State = std::array<T, 2 * MaxComponents>;

template <typename T>
SlotArray<T>& PositionAxis(PhaseOf<T>& p, int axis) { return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z; }
template <typename T>
SlotArray<T>& VelocityAxis(PhaseOf<T>& p, int axis) { return axis == 0 ? p.V : axis == 1 ? p.U : p.W; }
template <typename A>
const auto& AccelerationAxis(const A& a, int axis) { return axis == 0 ? a.X : axis == 1 ? a.Y : a.Z; }

template <typename T>
void Load(const Layout& l, PhaseOf<T>& p, State<T>& y) {
  for (int c = 0; c < l.M; ++c) {
    y[c] = PositionAxis(p, l.Axis[c])[l.Slot[c]];
    y[l.M + c] = VelocityAxis(p, l.Axis[c])[l.Slot[c]];
  }
}

template <typename T>
void Store(const Layout& l, const State<T>& y, PhaseOf<T>& p) {
  for (int c = 0; c < l.M; ++c) {
    PositionAxis(p, l.Axis[c])[l.Slot[c]] = y[c];
    VelocityAxis(p, l.Axis[c])[l.Slot[c]] = y[l.M + c];
  }
}

// The rate at y, given the accelerations at y's positions.
template <typename T, typename A>
void Rate(const Layout& l, const State<T>& y, const A& a, State<T>& k) {
  for (int c = 0; c < l.M; ++c) {
    k[c] = y[l.M + c];
    k[l.M + c] = AccelerationAxis(a, l.Axis[c])[l.Slot[c]];
  }
}

// to = y0 + h·Σ w_j·k_j over the stages j < count, ascending, nonzero weights
// (each weight rounded to T); the law's arithmetic checks.
template <typename T>
void Combine(const Layout& l, const State<T>& y0, const State<T>* k, const Real* w, int count, T h, State<T>& to) {
  ClearArithmeticFlags();
  for (int c = 0; c < l.N(); ++c) {
    T s = 0;
    for (int j = 0; j < count; ++j)
      if (w[j] != 0) s = s + static_cast<T>(w[j]) * k[j][c];
    to[c] = y0[c] + h * s;
  }
  KeepComputed(to);
  CheckArithmeticFlags();
  for (int c = 0; c < l.N(); ++c) CheckFinite(to[c]);
}

// The scaled error of a try (see the top), in extended precision whatever
// the law's; not the law's arithmetic, so its flags are put back, and an
// error that is no finite number is +inf.
template <typename T>
Real ErrorOf(const Layout& l, const State<T>& y0, const State<T>& y1, const State<T>* k, T h, Real tol) {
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
template <typename T>
T HeldSize(T h, T largest, Real longest) {
  const Real most = fminl(fabsl(largest), longest);
  return fabsl(h) > most ? static_cast<T>(copysignl(most, h)) : h;
}

}  // namespace

template <typename L>
typename L::Number AdaptiveStep(const L& law, typename L::Moves& p, typename L::Rates& a,
                                typename L::Number& size, typename L::Number largest, Real longest, Real tolerance,
                                std::int64_t& rejected) {
  using T = typename L::Number;
  const Layout l(law.Live());
  State<T> y0, y1, stage;
  State<T> k[Stages];
  Load(l, p, y0);
  Rate(l, y0, a, k[0]);
  typename L::Moves at = p;  // the stages' positions, for the law
  typename L::Rates stageA{};
  bool rejectedHere = false;
  T h = HeldSize(size, largest, longest);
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
      size = HeldSize(static_cast<T>(h * (rejectedHere ? fminl(factor, 1) : factor)), largest, HUGE_VALL);
      return h;
    }
    ++rejected;
    rejectedHere = true;
    if (tries == MostTriesInAStep)
      throw CorvantaError("adaptive: no step size down to " + RealToText(h) + " meets the tolerance " +
                          RealToText(tolerance));
    const ExceptionFlagKeeper keep;
    h = static_cast<T>(h * factor);
  }
}

template Real AdaptiveStep<Law>(const Law&, Phase&, Accelerations&, Real&, Real, Real, Real, std::int64_t&);
template double AdaptiveStep<DoubleLaw>(const DoubleLaw&, PhaseOf<double>&, DoubleAccelerations&, double&, double,
                                        Real, Real, std::int64_t&);

}  // namespace corvanta
