/*
 * Evaluates the pair law in double in two ways. The fast one packs the live slots into consecutive
 * entries, runs the vector kernel and puts the results back by slot. When the kernel meets a value
 * that is not finite, the scalar one repeats the work pair by pair, watching the exception flags
 * to find which pair failed and how. Both check the processor before they call a kernel function.
 */
#include "core/double_path/double_law.h"

#include <cfenv>
#include <cmath>

#include "core/arithmetic_check.h"
#include "core/double_path/double_law_kernels.h"
#include "core/live_pondons.h"

namespace corvanta {

const char* DoubleTargetName() { return "x86-64 AVX2+FMA, SLEEF 3.5 (1.0 ULP)"; }

bool MachineHasDoubleTarget() {
#if defined(__x86_64__) && defined(__GNUC__)
  // (Also true only where the system saves the vector registers.)
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
#else
  return false;
#endif
}

void RequireDoubleTarget() {
  if (!MachineHasDoubleTarget())
    throw DoubleTargetError(
        "This processor lacks AVX2 with FMA, the one vector target of the double-precision path "
        "(pinned so that a double run gives the same bytes on every machine): run in 80 bits instead");
}

namespace {

// Entries follow the order of LivePondons, which must give the x-only slots first. With slots 2, 5
// and 9 live, they become entries 0, 1 and 2, and XOnlyCount ends at 2.
DoublePacked Pack(const DoubleWorld& w, const DoublePositions& at) {
  DoublePacked l;
  for (const int i : LivePondons(w.Present, w.PondonCount)) {
    const int a = l.N++;
    if (!MovesAlongYZ(i)) l.XOnlyCount = l.N;  // the x-only slots come first
    l.Slot[a] = i;
    l.X[a] = at.X[i];
    l.Y[a] = at.Y[i];
    l.Z[a] = at.Z[i];
    l.A[a] = w.A[i];
    l.B[a] = w.B[i];
    l.NegB[a] = -w.B[i];
  }
  return l;
}

// The library's functions with the flags the standard gives them: the
// library's own flags (its inner steps raise some for lanes it then
// discards) are dropped.
double Log(double x) {
  double y;
  {
    const ExceptionFlagKeeper keep;
    y = DoubleLawLog(x);
  }
  if (x == 0) std::feraiseexcept(FE_DIVBYZERO);
  if (x < 0) std::feraiseexcept(FE_INVALID);
  return y;
}

double Exp(double x) {
  double y;
  {
    const ExceptionFlagKeeper keep;
    y = DoubleLawExp(x);
  }
  // Only a finite argument can overflow; for +infinity an infinite result is exact and raises
  // nothing.
  if (std::isfinite(x) && std::isinf(y)) std::feraiseexcept(FE_OVERFLOW);
  return y;
}

void SinCos(double x, double& s, double& c) {
  {
    const ExceptionFlagKeeper keep;
    DoubleLawSinCos(x, s, c);
  }
  if (std::isinf(x)) std::feraiseexcept(FE_INVALID);
}

// Goes through the logarithm even for a whole exponent, as the vector passes do. So a negative x
// is invalid, and Power(0, 1.5) divides by zero in Log although the result, e to minus infinity,
// is 0.
double Power(double x, double y) { return Exp(y * Log(x)); }

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

bool TryDoubleAccelerations(const DoubleWorld& w, const DoublePositions& at, Formula f,
                            DoubleAccelerations& out) {
  RequireDoubleTarget();
  const DoublePacked l = Pack(w, at);
  DoubleAccelerationsPacked packed;
  bool sound;
  {
    const ExceptionFlagKeeper keep;  // the library's inner flags are nobody's
    sound = DoubleAccelerationsAvx2(l, f, packed);
  }
  if (!sound) return false;
  // Clears the dead slots, which the loop below never visits.
  out = DoubleAccelerations{};
  for (int a = 0; a < l.N; ++a) {
    const int i = l.Slot[a];
    out.X[i] = packed.AX[a];
    out.Y[i] = packed.AY[a];
    out.Z[i] = packed.AZ[a];
  }
  return true;
}

double DoubleAccel(const DoubleWorld& w, const DoublePositions& at, int i, Axis axis, Formula f) {
  RequireDoubleTarget();
  const double C = 1.924;
  const double D = 2.25;
  const double CD = C * D;
  // Flags stay raised until cleared. Starting clean and testing after each pair ties the first
  // failure to the pair just added.
  ClearArithmeticFlags();
  double sum = 0;
  int firstNonFinite = 0;
  for (const int j : LivePondons(w.Present, w.PondonCount)) {
    if (j == i) continue;
    const double dx = at.X[i] - at.X[j];
    const double dy = at.Y[i] - at.Y[j];
    const double dz = at.Z[i] - at.Z[j];
    const double r2 = (dx * dx + dy * dy) + dz * dz;
    const double r = std::sqrt(r2);
    const double d = axis == Axis::X ? dx : axis == Axis::Y ? dy : dz;
    const double A = w.A[j];
    const double B = w.B[j];
    switch (f) {
      case Formula::E: {
        const double t = ((d * (1 / Power(r2, 1.5))) * A) * B;
        const double term = Exp(-B / r) * t;
        sum = sum - term;
        break;
      }
      case Formula::P: {
        const double t = ((d * (1 / Power(r2, 1.5))) * A) * B;
        const double term = (1 - Log(r)) * (Power(r, B / r) * t);
        sum = term + sum;
        break;
      }
      case Formula::SE:
      case Formula::SP: {
        double sine, cosine;
        SinCos(r * D, sine, cosine);
        const double q = (sine * C) + r;
        // Power(r2, 1) must not be shortened to r2: its logarithm and exponential round, and the
        // vector law takes the same steps to get the same bits.
        const double u = d * (1 / Power(r2, 1));
        const double wq = (1 / Power(q, 2)) * u;
        const double g = (cosine * CD) + 1;
        if (f == Formula::SE) {
          const double t = ((g * wq) * A) * B;
          const double term = Exp(-B / q) * t;
          sum = sum - term;
        } else {
          const double t = (((q - g * (Log(r) * r)) * wq) * A) * B;
          const double term = Power(r, B / q) * t;
          sum = term + sum;
        }
        break;
      }
      case Formula::Zero:
        // The sum does not use r here, but computing it can still raise a flag.
        KeepComputed(r);
        break;
    }
    KeepComputed(sum);
    if (const char* failure = RaisedArithmeticFailure()) throw ArithmeticError(failure, i, j);
    if (firstNonFinite == 0 && !Finite(sum)) firstNonFinite = j;
  }
  // Catches what raised no flag, such as a quiet NaN in a position; firstNonFinite names the slot
  // whose term first spoiled the sum.
  if (const char* failure = NonFiniteFailure(sum)) throw ArithmeticError(failure, i, firstNonFinite);
  return sum;
}

void ComputeDoubleAccelerations(const DoubleWorld& w, const DoublePositions& at, Formula f,
                                DoubleAccelerations& out) {
  if (TryDoubleAccelerations(w, at, f, out)) return;
  // Results gather in ref, so an error thrown midway leaves out unchanged. Taking x of every slot
  // before y and z decides which error is thrown when several pairs fail.
  DoubleAccelerations ref{};
  for (const int i : LivePondons(w.Present, w.PondonCount)) ref.X[i] = DoubleAccel(w, at, i, Axis::X, f);
  for (const int i : LivePondons(w.Present, w.PondonCount, FirstSlotWithYZ)) {
    ref.Y[i] = DoubleAccel(w, at, i, Axis::Y, f);
    ref.Z[i] = DoubleAccel(w, at, i, Axis::Z, f);
  }
  out = ref;
}

}  // namespace corvanta
