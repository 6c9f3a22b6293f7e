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
template <typename T>
inline void Keep(const T& v) {
#if defined(__GNUC__)
  asm volatile("" : : "m"(v) : "memory");
#endif
}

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
// the term on Hi.
struct PairValues {
  Real R[MaxPairs];    // r
  Real K[MaxPairs];    // r² first, then its logarithm, then 1/(r²)^1.5 or 1/(r²)^1
  Real Q[MaxPairs];    // q (SE, SP)
  Real KQ[MaxPairs];   // ln q, then 1/q² (SE, SP)
  Real S[MaxPairs];    // 1 - ln r (P), g (SE), q - g·(ln r·r) (SP)
  Real LnR[MaxPairs];  // ln r (P, SP)
  Real FLo[MaxPairs];
  Real FHi[MaxPairs];
};

struct Sums {
  Real X[MaxPondons];
  Real Y[MaxPondons];
  Real Z[MaxPondons];
};

// The law's pair term on one slot along one axis: d is that slot's coordinate
// minus the other's, A and B are the other slot's parameters, f the factor
// that depends on them (e^(-B/r), r^(B/r), e^(-B/q) or r^(B/q)), k the pair's
// 1/(r²)^1.5 or 1/(r²)^1, kq its 1/q², s its 1 - ln r, g or q - g·(ln r·r).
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

// Replaces every v[p] by fn(v[p]): one kind of call after another over all
// pairs, with arguments already in memory, so that consecutive calls do not
// wait for each other.
template <Real (*Fn)(Real)>
inline void Map(Real* v, int pairs) {
  for (int p = 0; p < pairs; ++p) v[p] = Fn(v[p]);
}

Real Exp(Real x) { return expl(x); }
Real OneOverExp(Real x) { return 1 / expl(x); }
Real Log(Real x) { return logl(x); }
Real Sin(Real x) { return sinl(x); }
Real Cos(Real x) { return cosl(x); }

// The pair values. Power(x, y) is e^(y·ln x); where the law takes ln r both
// alone and inside Power(r, ...), it is the same number and is taken once.
template <Formula F>
void ComputePairs(const LiveSlots& l, PairValues& v, int pairs) {
  const Real C = ParamC;
  const Real D = ParamD;
  const Real CD = C * D;
  int p = 0;
  for (int a = 0; a < l.N; ++a) {
    for (int b = a + 1; b < l.N; ++b, ++p) {
      const Real dx = l.X[a] - l.X[b];
      const Real dy = l.Y[a] - l.Y[b];
      const Real dz = l.Z[a] - l.Z[b];
      // The same number from either end of the pair: (-d)² = d².
      const Real r2 = (dx * dx + dy * dy) + dz * dz;
      v.K[p] = r2;
      v.R[p] = sqrtl(r2);
    }
  }
  if constexpr (F == Formula::Zero) {
    Keep(v.R);  // computed for its flags only, as the law does
    return;
  } else {
    constexpr bool Sine = F == Formula::SE || F == Formula::SP;
    constexpr bool LogR = F == Formula::P || F == Formula::SP;
    if constexpr (Sine) {
      for (p = 0; p < pairs; ++p) v.Q[p] = v.R[p] * D;
      for (p = 0; p < pairs; ++p) v.S[p] = v.Q[p];
      Map<Sin>(v.Q, pairs);
      Map<Cos>(v.S, pairs);
      for (p = 0; p < pairs; ++p) {
        v.Q[p] = (v.Q[p] * C) + v.R[p];  // q
        v.S[p] = (v.S[p] * CD) + 1;      // g
        v.KQ[p] = v.Q[p];
      }
      Map<Log>(v.KQ, pairs);
    }
    Map<Log>(v.K, pairs);
    if constexpr (LogR) {
      for (p = 0; p < pairs; ++p) v.LnR[p] = v.R[p];
      Map<Log>(v.LnR, pairs);
    }
    // The exponents: of (r²)^1.5 or (r²)^1, of q², and of the ordered factors.
    if constexpr (Sine) {
      for (p = 0; p < pairs; ++p) v.KQ[p] = 2 * v.KQ[p];
    }
    p = 0;
    for (int a = 0; a < l.N; ++a) {
      const Real Ba = l.B[a];
      for (int b = a + 1; b < l.N; ++b, ++p) {
        const Real Bb = l.B[b];
        v.K[p] = (F == Formula::E || F == Formula::P ? 1.5L : 1) * v.K[p];
        if constexpr (F == Formula::E) {
          v.FLo[p] = -Bb / v.R[p];
          v.FHi[p] = -Ba / v.R[p];
        } else if constexpr (F == Formula::P) {
          v.FLo[p] = (Bb / v.R[p]) * v.LnR[p];  // Power(r, B/r)
          v.FHi[p] = (Ba / v.R[p]) * v.LnR[p];
        } else if constexpr (F == Formula::SE) {
          v.FLo[p] = -Bb / v.Q[p];
          v.FHi[p] = -Ba / v.Q[p];
        } else {
          v.FLo[p] = (Bb / v.Q[p]) * v.LnR[p];  // Power(r, B/q)
          v.FHi[p] = (Ba / v.Q[p]) * v.LnR[p];
        }
      }
    }
    Map<OneOverExp>(v.K, pairs);  // 1/(r²)^1.5 or 1/(r²)^1
    if constexpr (Sine) Map<OneOverExp>(v.KQ, pairs);  // 1/q²
    Map<Exp>(v.FLo, pairs);
    Map<Exp>(v.FHi, pairs);
    if constexpr (F == Formula::P) {
      for (p = 0; p < pairs; ++p) v.S[p] = 1 - v.LnR[p];
    } else if constexpr (F == Formula::SP) {
      for (p = 0; p < pairs; ++p) v.S[p] = v.Q[p] - v.S[p] * (v.LnR[p] * v.R[p]);
    }
  }
}

// Slot a's sums over the other live slots in ascending order, from the pair
// values; x always, y and z from slot 6 on.
template <Formula F>
void SumSlot(const LiveSlots& l, const PairValues& v, int a, Sums& s) {
  auto term = [&](Real d, int b, int p, Real f) {
    const Real kq = F == Formula::SE || F == Formula::SP ? v.KQ[p] : 0;
    const Real sh = F == Formula::E ? 0 : v.S[p];
    return Term<F>(d, l.A[b], l.B[b], f, v.K[p], kq, sh);
  };
  // Below a, a is the higher slot of the pair (b, a); above a, the lower one.
  const Real xa = l.X[a];
  if (l.Slot[a] < FirstSlotOnAllAxes) {
    Real sx = 0;
    for (int b = 0; b < a; ++b) {
      const int p = l.RowStart[b] + a;
      Add<F>(sx, term(xa - l.X[b], b, p, v.FHi[p]));
    }
    for (int b = a + 1, p = l.RowStart[a] + b; b < l.N; ++b, ++p) {
      Add<F>(sx, term(xa - l.X[b], b, p, v.FLo[p]));
    }
    s.X[a] = sx;
    return;
  }
  const Real ya = l.Y[a], za = l.Z[a];
  Real sx = 0, sy = 0, sz = 0;
  for (int b = 0; b < a; ++b) {
    const int p = l.RowStart[b] + a;
    const Real f = v.FHi[p];
    Add<F>(sx, term(xa - l.X[b], b, p, f));
    Add<F>(sy, term(ya - l.Y[b], b, p, f));
    Add<F>(sz, term(za - l.Z[b], b, p, f));
  }
  for (int b = a + 1, p = l.RowStart[a] + b; b < l.N; ++b, ++p) {
    const Real f = v.FLo[p];
    Add<F>(sx, term(xa - l.X[b], b, p, f));
    Add<F>(sy, term(ya - l.Y[b], b, p, f));
    Add<F>(sz, term(za - l.Z[b], b, p, f));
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
    if (i >= FirstSlotOnAllAxes) {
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
    if (i >= FirstSlotOnAllAxes) {
      w.NewU[i] = nu[a];
      w.NewY[i] = ny[a];
      w.NewW[i] = nw[a];
      w.NewZ[i] = nz[a];
    }
  }
  return true;
}

}  // namespace corvanta
