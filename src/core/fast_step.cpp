#include "core/fast_step.h"

#include <cfenv>
#include <cmath>

#include "core/arithmetic_check.h"
#include "core/interaction.h"

namespace corvanta {

namespace {

constexpr int FirstSlotOnAllAxes = 6;  // slots 1 to 5 move along x only
constexpr int CountedFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Keeps a value the step only computes for its flags (and the arrays the
// flag test follows) from being dropped or moved past the test.
inline void Keep(const Real& v) {
#if defined(__GNUC__)
  asm volatile("" : : "m"(v) : "memory");
#endif
}

struct Sums {
  Real X[MaxPondons + 1];
  Real Y[MaxPondons + 1];
  Real Z[MaxPondons + 1];
};

// The law's pair term on slot i along one axis: d is i's coordinate minus
// j's, A and B are j's parameters, f the factor that depends on them (e^(-B/r),
// r^(B/r), e^(-B/q) or r^(B/q)), k the pair's 1/(r²)^1.5 or 1/(r²)^1, kq its
// 1/q², s its 1 - ln r (P), g (SE) or q - g·(ln r·r) (SP).
template <Formula F>
inline Real Term(Real d, Real A, Real B, Real f, Real k, Real kq, Real s) {
  if constexpr (F == Formula::E) {
    const Real t = ((d * k) * A) * B;
    return f * t;
  } else if constexpr (F == Formula::P) {
    const Real t = ((d * k) * A) * B;
    return s * (f * t);
  } else {  // SE and SP
    const Real u = d * k;
    const Real wq = kq * u;
    const Real t = ((s * wq) * A) * B;
    return f * t;
  }
}

template <Formula F>
inline void Add(Real& sum, Real term) {
  if constexpr (F == Formula::E || F == Formula::SE) {
    sum = sum - term;
  } else {
    sum = term + sum;
  }
}

// Every unordered pair of live slots once: slot i's terms (from j) and slot
// j's terms (from i) go into their sums. With i running up and j above i, the
// terms reach each slot's sum in ascending order of the other slot, as in the
// law's own loop.
template <Formula F>
void SumPairs(const WorldState& w, const int* live, int n, Sums& s) {
  const Real C = ParamC;
  const Real D = ParamD;
  const Real CD = C * D;
  for (int a = 0; a < n; ++a) {
    const int i = live[a];
    const Real xi = w.PosX[i], yi = w.PosY[i], zi = w.PosZ[i];
    const Real Ai = w.ParamA[i], Bi = w.ParamB[i];
    const bool iAll = i >= FirstSlotOnAllAxes;
    for (int b = a + 1; b < n; ++b) {
      const int j = live[b];
      const Real xj = w.PosX[j], yj = w.PosY[j], zj = w.PosZ[j];
      const Real dx = xi - xj;
      const Real dy = yi - yj;
      const Real dz = zi - zj;
      // The same number from either end of the pair: (-d)² = d².
      const Real r2 = (dx * dx + dy * dy) + dz * dz;
      const Real r = sqrtl(r2);
      if constexpr (F == Formula::Zero) {
        Keep(r);
        continue;
      } else {
        const Real Aj = w.ParamA[j], Bj = w.ParamB[j];
        Real k, kq = 0, sh = 0, fi, fj;
        if constexpr (F == Formula::E) {
          k = 1 / Power(r2, 1.5L);
          fi = expl(-Bj / r);
          fj = expl(-Bi / r);
        } else if constexpr (F == Formula::P) {
          k = 1 / Power(r2, 1.5L);
          const Real lnr = logl(r);
          sh = 1 - lnr;
          fi = expl((Bj / r) * lnr);  // Power(r, B/r) with its ln r shared
          fj = expl((Bi / r) * lnr);
        } else {
          const Real q = (sinl(r * D) * C) + r;
          k = 1 / Power(r2, 1);
          kq = 1 / Power(q, 2);
          const Real g = (cosl(r * D) * CD) + 1;
          if constexpr (F == Formula::SE) {
            sh = g;
            fi = expl(-Bj / q);
            fj = expl(-Bi / q);
          } else {
            const Real lnr = logl(r);
            sh = q - g * (lnr * r);
            fi = expl((Bj / q) * lnr);  // Power(r, B/q) with its ln r shared
            fj = expl((Bi / q) * lnr);
          }
        }
        Add<F>(s.X[i], Term<F>(dx, Aj, Bj, fi, k, kq, sh));
        Add<F>(s.X[j], Term<F>(xj - xi, Ai, Bi, fj, k, kq, sh));
        if (iAll) {
          Add<F>(s.Y[i], Term<F>(dy, Aj, Bj, fi, k, kq, sh));
          Add<F>(s.Z[i], Term<F>(dz, Aj, Bj, fi, k, kq, sh));
        }
        if (j >= FirstSlotOnAllAxes) {  // j > i, so this holds whenever iAll does
          Add<F>(s.Y[j], Term<F>(yj - yi, Ai, Bi, fj, k, kq, sh));
          Add<F>(s.Z[j], Term<F>(zj - zi, Ai, Bi, fj, k, kq, sh));
        }
      }
    }
  }
}

bool Finite(Real v) { return std::isfinite(v); }

}  // namespace

bool TryComputeNextFast(WorldState& w, Formula f) {
  int live[MaxPondons];
  int n = 0;
  for (int i = 1; i <= w.PondonCount; ++i) {
    if (w.Present[i] != 0) live[n++] = i;
  }

  Sums s;
  for (int a = 0; a < n; ++a) {
    const int i = live[a];
    s.X[i] = 0;
    s.Y[i] = 0;
    s.Z[i] = 0;
  }

  ClearArithmeticFlags();
  switch (f) {
    case Formula::E: SumPairs<Formula::E>(w, live, n, s); break;
    case Formula::P: SumPairs<Formula::P>(w, live, n, s); break;
    case Formula::SE: SumPairs<Formula::SE>(w, live, n, s); break;
    case Formula::SP: SumPairs<Formula::SP>(w, live, n, s); break;
    case Formula::Zero: SumPairs<Formula::Zero>(w, live, n, s); break;
  }

  // The new values, held back until every one of them is known to be sound.
  Real nv[MaxPondons + 1], nx[MaxPondons + 1];
  Real nu[MaxPondons + 1], ny[MaxPondons + 1];
  Real nw[MaxPondons + 1], nz[MaxPondons + 1];
  const Real dt = w.TimeStep;
  bool sound = true;
  for (int a = 0; a < n; ++a) {
    const int i = live[a];
    nv[i] = w.NewV[i] + s.X[i] * dt;
    nx[i] = w.NewX[i] + nv[i] * dt;
    sound = sound && Finite(s.X[i]) && Finite(nv[i]) && Finite(nx[i]);
    if (i >= FirstSlotOnAllAxes) {
      nu[i] = w.NewU[i] + s.Y[i] * dt;
      ny[i] = w.NewY[i] + nu[i] * dt;
      nw[i] = w.NewW[i] + s.Z[i] * dt;
      nz[i] = w.NewZ[i] + nw[i] * dt;
      sound = sound && Finite(s.Y[i]) && Finite(s.Z[i]) && Finite(nu[i]) && Finite(ny[i]) &&
              Finite(nw[i]) && Finite(nz[i]);
    }
  }
  // Every value feeds `sound`, so all of them are computed before the flags
  // are read.
  if (!sound || std::fetestexcept(CountedFlags) != 0) return false;

  for (int a = 0; a < n; ++a) {
    const int i = live[a];
    w.NewV[i] = nv[i];
    w.NewX[i] = nx[i];
    if (i >= FirstSlotOnAllAxes) {
      w.NewU[i] = nu[i];
      w.NewY[i] = ny[i];
      w.NewW[i] = nw[i];
      w.NewZ[i] = nz[i];
    }
  }
  return true;
}

}  // namespace corvanta
