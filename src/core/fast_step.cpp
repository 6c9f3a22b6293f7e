#include "core/fast_step.h"

#include <cfenv>
#include <cmath>

#include "core/arithmetic_check.h"
#include "core/interaction.h"

namespace corvanta {

namespace {

constexpr int MaxPairs = MaxPondons * (MaxPondons - 1) / 2;

// The live slots, packed: entry a is slot Slot[a].
struct LiveSlots {
  int N = 0;
  int Slot[MaxPondons];
  Real X[MaxPondons], Y[MaxPondons], Z[MaxPondons];
  Real A[MaxPondons], B[MaxPondons];
  // Pair (a, b) with a < b is number RowStart[a] + b.
  int RowStart[MaxPondons];
};

// One value per unordered pair of live slots. Lo is the lower packed index of
// a pair, Hi the higher; FLo multiplies the term on Lo (it uses Hi's B), FHi
// the term on Hi. VX, VY and VZ hold, for Lo, the part of the term that comes
// before A: d·(1/(r²)^1.5) (E, P), g·((1/q²)·(d·(1/(r²)^1))) (SE) or
// (q − g·(ln r·r))·((1/q²)·(d·(1/(r²)^1))) (SP). Hi's d is Lo's negated, and a
// negation passes exactly through every product, so Hi's part is −V.
struct PairValues {
  Real R[MaxPairs];    // r (P, SE, SP)
  Real K[MaxPairs];    // r², then the exponent of (r²)^1.5 or (r²)^1, then 1 over it
  Real Q[MaxPairs];    // r·D, then its sine, then q (SE, SP)
  Real KQ[MaxPairs];   // q, then 2·ln q, then 1/q² (SE, SP)
  Real S[MaxPairs];    // 1 - ln r (P); cos(r·D), then g, then the factor of w (SE, SP)
  Real LnR[MaxPairs];  // ln r (SP)
  Real FLo[MaxPairs];
  Real FHi[MaxPairs];
  Real VX[MaxPairs];
  Real VY[MaxPairs];
  Real VZ[MaxPairs];
};

struct Sums {
  Real X[MaxPondons];
  Real Y[MaxPondons];
  Real Z[MaxPondons];
};

// The law's pair term from the part before A (v, with the sign of this end's
// d), the other slot's A and B, the factor f that depends on them
// (e^(-B/r), r^(B/r), e^(-B/q) or r^(B/q)) and, under P, s = 1 - ln r.
template <Formula F>
inline Real Term(Real v, Real A, Real B, Real f, Real s) {
  const Real t = (v * A) * B;
  if constexpr (F == Formula::P) {
    return s * (f * t);
  } else {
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

// One kind of call after another over all pairs, with arguments already in
// memory, so that consecutive calls do not wait for each other.
template <typename Fn>
inline void ForPairs(int pairs, Fn fn) {
  for (int p = 0; p < pairs; ++p) fn(p);
}

// The pair values. Power(x, y) is e^(y·ln x); where the law takes ln r both
// alone and inside Power(r, ...), it is the same number and is taken once.
template <Formula F>
void ComputePairs(const LiveSlots& l, PairValues& v, int pairs) {
  constexpr bool Sine = F == Formula::SE || F == Formula::SP;
  const Real C = ParamC;
  const Real D = ParamD;
  const Real CD = C * D;
  int p = 0;
  for (int a = 0; a < l.N; ++a) {
    const Real xa = l.X[a], ya = l.Y[a], za = l.Z[a];
    const Real Ba = l.B[a];
    for (int b = a + 1; b < l.N; ++b, ++p) {
      const Real dx = xa - l.X[b];
      const Real dy = ya - l.Y[b];
      const Real dz = za - l.Z[b];
      // The same number from either end of the pair: (-d)² = d².
      const Real r2 = (dx * dx + dy * dy) + dz * dz;
      v.K[p] = r2;
      const Real r = sqrtl(r2);
      if constexpr (F == Formula::Zero) {
        v.R[p] = r;
      } else if constexpr (F == Formula::E) {
        const Real Bb = l.B[b];
        v.FLo[p] = -Bb / r;
        v.FHi[p] = -Ba / r;
      } else if constexpr (F == Formula::P) {
        v.R[p] = r;
        const Real Bb = l.B[b];
        v.FLo[p] = Bb / r;  // times ln r below: Power(r, B/r)
        v.FHi[p] = Ba / r;
      } else {
        v.R[p] = r;
        v.Q[p] = r * D;
      }
    }
  }
  if constexpr (F == Formula::Zero) {
    KeepComputed(v.R);  // computed for its flags only, as the law does
    return;
  } else {
    if constexpr (Sine) {
      ForPairs(pairs, [&](int p) { v.S[p] = cosl(v.Q[p]); });
      ForPairs(pairs, [&](int p) { v.Q[p] = sinl(v.Q[p]); });
      p = 0;
      for (int a = 0; a < l.N; ++a) {
        const Real Ba = l.B[a];
        for (int b = a + 1; b < l.N; ++b, ++p) {
          const Real q = (v.Q[p] * C) + v.R[p];
          v.Q[p] = q;
          v.KQ[p] = q;
          v.S[p] = (v.S[p] * CD) + 1;  // g
          if constexpr (F == Formula::SE) {
            const Real Bb = l.B[b];
            v.FLo[p] = -Bb / q;
            v.FHi[p] = -Ba / q;
          }
        }
      }
      ForPairs(pairs, [&](int p) { v.KQ[p] = 2 * logl(v.KQ[p]); });
    }
    constexpr Real PowerOfR2 = Sine ? 1 : 1.5L;
    ForPairs(pairs, [&](int p) { v.K[p] = PowerOfR2 * logl(v.K[p]); });
    if constexpr (F == Formula::P) {
      ForPairs(pairs, [&](int p) {
        const Real lnR = logl(v.R[p]);
        v.S[p] = 1 - lnR;
        v.FLo[p] = v.FLo[p] * lnR;
        v.FHi[p] = v.FHi[p] * lnR;
      });
    } else if constexpr (F == Formula::SP) {
      ForPairs(pairs, [&](int p) { v.LnR[p] = logl(v.R[p]); });
      p = 0;
      for (int a = 0; a < l.N; ++a) {
        const Real Ba = l.B[a];
        for (int b = a + 1; b < l.N; ++b, ++p) {
          const Real q = v.Q[p];
          const Real lnR = v.LnR[p];
          const Real Bb = l.B[b];
          v.FLo[p] = (Bb / q) * lnR;  // Power(r, B/q)
          v.FHi[p] = (Ba / q) * lnR;
          v.S[p] = q - v.S[p] * (lnR * v.R[p]);
        }
      }
    }
    ForPairs(pairs, [&](int p) { v.K[p] = 1 / expl(v.K[p]); });  // 1/(r²)^1.5 or 1/(r²)^1
    if constexpr (Sine) ForPairs(pairs, [&](int p) { v.KQ[p] = 1 / expl(v.KQ[p]); });  // 1/q²
    ForPairs(pairs, [&](int p) { v.FLo[p] = expl(v.FLo[p]); });
    ForPairs(pairs, [&](int p) { v.FHi[p] = expl(v.FHi[p]); });
    p = 0;
    for (int a = 0; a < l.N; ++a) {
      const Real xa = l.X[a], ya = l.Y[a], za = l.Z[a];
      for (int b = a + 1; b < l.N; ++b, ++p) {
        const Real k = v.K[p];
        const Real ux = (xa - l.X[b]) * k;
        const Real uy = (ya - l.Y[b]) * k;
        const Real uz = (za - l.Z[b]) * k;
        if constexpr (Sine) {
          const Real kq = v.KQ[p];
          const Real s = v.S[p];
          v.VX[p] = s * (kq * ux);
          v.VY[p] = s * (kq * uy);
          v.VZ[p] = s * (kq * uz);
        } else {
          v.VX[p] = ux;
          v.VY[p] = uy;
          v.VZ[p] = uz;
        }
      }
    }
  }
}

// Slot a's sums over the other live slots in ascending order, from the pair
// values; x always, y and z from slot 6 on.
template <Formula F>
void SumSlot(const LiveSlots& l, const PairValues& v, int a, Sums& s) {
  auto sh = [&](int p) { return F == Formula::P ? v.S[p] : 0; };
  // Below a, a is the higher slot of the pair (b, a); above a, the lower one.
  if (l.Slot[a] < FirstSlotWithYZ) {
    Real sx = 0;
    for (int b = 0; b < a; ++b) {
      const int p = l.RowStart[b] + a;
      Add<F>(sx, Term<F>(-v.VX[p], l.A[b], l.B[b], v.FHi[p], sh(p)));
    }
    for (int b = a + 1, p = l.RowStart[a] + b; b < l.N; ++b, ++p) {
      Add<F>(sx, Term<F>(v.VX[p], l.A[b], l.B[b], v.FLo[p], sh(p)));
    }
    s.X[a] = sx;
    return;
  }
  Real sx = 0, sy = 0, sz = 0;
  for (int b = 0; b < a; ++b) {
    const int p = l.RowStart[b] + a;
    const Real A = l.A[b], B = l.B[b], f = v.FHi[p];
    Add<F>(sx, Term<F>(-v.VX[p], A, B, f, sh(p)));
    Add<F>(sy, Term<F>(-v.VY[p], A, B, f, sh(p)));
    Add<F>(sz, Term<F>(-v.VZ[p], A, B, f, sh(p)));
  }
  for (int b = a + 1, p = l.RowStart[a] + b; b < l.N; ++b, ++p) {
    const Real A = l.A[b], B = l.B[b], f = v.FLo[p];
    Add<F>(sx, Term<F>(v.VX[p], A, B, f, sh(p)));
    Add<F>(sy, Term<F>(v.VY[p], A, B, f, sh(p)));
    Add<F>(sz, Term<F>(v.VZ[p], A, B, f, sh(p)));
  }
  s.X[a] = sx;
  s.Y[a] = sy;
  s.Z[a] = sz;
}

template <Formula F>
void SumAll(const LiveSlots& l, PairValues& v, Sums& s) {
  const int pairs = l.N * (l.N - 1) / 2;
  ComputePairs<F>(l, v, pairs);
  for (int a = 0; a < l.N; ++a) {
    if constexpr (F == Formula::Zero) {
      s.X[a] = s.Y[a] = s.Z[a] = 0;
    } else {
      SumSlot<F>(l, v, a, s);
    }
  }
}

bool Finite(Real v) { return std::isfinite(v); }

}  // namespace

bool TryComputeNextFast(WorldState& w, Formula f) {
  LiveSlots l;
  for (int i = 1; i <= w.PondonCount; ++i) {
    if (w.Present[i] == 0) continue;
    const int a = l.N++;
    l.Slot[a] = i;
    l.X[a] = w.PosX[i];
    l.Y[a] = w.PosY[i];
    l.Z[a] = w.PosZ[i];
    l.A[a] = w.ParamA[i];
    l.B[a] = w.ParamB[i];
  }
  for (int a = 0; a < l.N; ++a) l.RowStart[a] = a * l.N - a * (a + 1) / 2 - a - 1;

  PairValues v;
  Sums s;
  ClearArithmeticFlags();
  switch (f) {
    case Formula::E: SumAll<Formula::E>(l, v, s); break;
    case Formula::P: SumAll<Formula::P>(l, v, s); break;
    case Formula::SE: SumAll<Formula::SE>(l, v, s); break;
    case Formula::SP: SumAll<Formula::SP>(l, v, s); break;
    case Formula::Zero: SumAll<Formula::Zero>(l, v, s); break;
  }

  // The new values, held back until every one of them is known to be sound.
  Real nv[MaxPondons], nx[MaxPondons];
  Real nu[MaxPondons], ny[MaxPondons];
  Real nw[MaxPondons], nz[MaxPondons];
  const Real dt = w.TimeStep;
  bool sound = true;
  for (int a = 0; a < l.N; ++a) {
    const int i = l.Slot[a];
    nv[a] = w.NewV[i] + s.X[a] * dt;
    nx[a] = w.NewX[i] + nv[a] * dt;
    sound = sound && Finite(s.X[a]) && Finite(nv[a]) && Finite(nx[a]);
    if (i >= FirstSlotWithYZ) {
      nu[a] = w.NewU[i] + s.Y[a] * dt;
      ny[a] = w.NewY[i] + nu[a] * dt;
      nw[a] = w.NewW[i] + s.Z[a] * dt;
      nz[a] = w.NewZ[i] + nw[a] * dt;
      sound = sound && Finite(s.Y[a]) && Finite(s.Z[a]) && Finite(nu[a]) && Finite(ny[a]) &&
              Finite(nw[a]) && Finite(nz[a]);
    }
  }
  // Every value feeds `sound`, so all of them are computed before the flags
  // are read.
  if (!sound || std::fetestexcept(CountedFlags) != 0) return false;

  for (int a = 0; a < l.N; ++a) {
    const int i = l.Slot[a];
    w.NewV[i] = nv[a];
    w.NewX[i] = nx[a];
    if (i >= FirstSlotWithYZ) {
      w.NewU[i] = nu[a];
      w.NewY[i] = ny[a];
      w.NewW[i] = nw[a];
      w.NewZ[i] = nz[a];
    }
  }
  return true;
}

}  // namespace corvanta
