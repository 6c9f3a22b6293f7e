#pragma once
// The law in double, four pairs at a time in AVX2 registers. Only for
// translation units compiled for that target (see double_law_avx2.cpp);
// Math supplies the vector logarithm, exponential and sine-and-cosine.
//
// The pairs are taken row by row: row a holds the pairs (a, b), b > a, in
// vectors of four consecutive b aligned to the lanes (lanes outside
// a < b < N carry harmless values through the same code, and their results
// are dropped). Every value of a pair is computed once in the law's order of
// operations, in passes of one kind of call over all the step's vectors (a
// library call clobbers every vector register: in passes its arguments come
// from memory and consecutive calls do not wait for each other); the term on the higher slot uses the lower one's d negated,
// which passes exactly through every product. Each slot's sum adds its terms
// in ascending order of the other slot, one scalar sum per slot: the terms
// from the rows above it (sources b < a) are added lane-wise into its entry
// of a sum vector as those rows go by, then row a adds the terms of the
// sources b > a one by one. Every intermediate value is checked for being a
// number (a value that is not finite is where the law raised a flag), the
// y and z of the x-only slots aside, which the law never computes.

#include <immintrin.h>

#include "core/double_path/double_packed.h"
#include "core/formula.h"

namespace corvanta::double_law_vector {

using V = __m256d;

inline V Set(double x) { return _mm256_set1_pd(x); }
inline V Add(V a, V b) { return _mm256_add_pd(a, b); }
inline V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
inline V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
inline V Div(V a, V b) { return _mm256_div_pd(a, b); }
inline V Neg(V a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }

// NaN in a lane where v is not finite, 0 elsewhere (v − v).
inline V NotFinite(V v) { return Sub(v, v); }
inline V NotFinite(V a, V b) { return Add(NotFinite(a), NotFinite(b)); }

// The law's constants in double.
inline constexpr double C = 1.924;
inline constexpr double D = 2.25;

// True when every lane of `valid` has the same bits of B as the row's own.
inline bool SameBInValidLanes(V bBlock, V bRow, V valid) {
  const __m256i same = _mm256_cmpeq_epi64(_mm256_castpd_si256(bBlock), _mm256_castpd_si256(bRow));
  const __m256i need = _mm256_castpd_si256(valid);
  return _mm256_testc_si256(same, need) != 0;  // need ⊆ same
}

// The law's term from the part before A (v, with this end's sign of d), the
// other end's A and B, its factor f and, under P, s = 1 − ln r.
template <Formula F>
inline V Term(V v, V a, V b, V f, V s) {
  const V t = Mul(Mul(v, a), b);
  if constexpr (F == Formula::P) {
    return Mul(s, Mul(f, t));
  } else {
    (void)s;
    return Mul(f, t);
  }
}

template <Formula F>
inline V AddTerm(V sum, V term) {
  if constexpr (F == Formula::E || F == Formula::SE) {
    return Sub(sum, term);
  } else {
    return Add(term, sum);
  }
}

template <Formula F>
inline double AddTerm(double sum, double term) {
  if constexpr (F == Formula::E || F == Formula::SE) {
    return sum - term;
  } else {
    return term + sum;
  }
}

inline bool AnyNaN(V v) { return _mm256_movemask_pd(_mm256_cmp_pd(v, v, _CMP_UNORD_Q)) != 0; }

// One step's pair values, vector by vector: row a's pairs lie in the
// vectors First[a] .. First[a + 1] - 1, whose lanes are b = B0[a] ... in
// order. Each array is first one value and later, pass by pass, the next
// one computed from it.
constexpr int MaxBlocks = 304;  // 300 for 48 live slots
struct PairBlocks {
  int First[MaxPondons + 1];
  int B0[MaxPondons];
  alignas(32) double DX[MaxBlocks * 4], DY[MaxBlocks * 4], DZ[MaxBlocks * 4];
  alignas(32) double K[MaxBlocks * 4];      // r², then ln r² (times 1.5), then 1 over the power
  alignas(32) double R[MaxBlocks * 4];      // r
  alignas(32) double Q[MaxBlocks * 4];      // r·D, then q (SE, SP)
  alignas(32) double KQ[MaxBlocks * 4];     // sin(r·D), then 2·ln q, then 1/q² (SE, SP)
  alignas(32) double G[MaxBlocks * 4];      // cos(r·D), then g, then the factor of w (SE, SP)
  alignas(32) double S[MaxBlocks * 4];      // ln r, then 1 − ln r (P; SP: ln r)
  alignas(32) double FLo[MaxBlocks * 4];    // the exponent of the lower end's factor, then the factor
  alignas(32) double FHi[MaxBlocks * 4];    // the higher end's
  alignas(32) double OtherA[MaxBlocks * 4];  // A of b (1 in the lanes outside the row)
  alignas(32) double OtherB[MaxBlocks * 4];  // B of b (1 outside)
  alignas(32) double OtherNegB[MaxBlocks * 4];  // −B of b (−1 outside)
  bool SameB[MaxBlocks];                    // every pair of the vector has equal B at both ends: FHi is FLo
};

inline V Load(const double* p) { return _mm256_load_pd(p); }
inline void Store(double* p, V v) { _mm256_store_pd(p, v); }

// The vectors of each row, and the distances with the lanes outside
// a < b < N set to harmless values: dx = dy = dz = 1 and A = B = 1.
template <Formula F>
void Distances(const DoublePacked& l, PairBlocks& p, V& bad) {
  const int n = l.N;
  const V laneOffsets = _mm256_set_pd(3, 2, 1, 0);
  const V one = Set(1);
  const V last = Set(n);
  int v = 0;
  for (int a = 0; a < n; ++a) {
    p.First[a] = v;
    p.B0[a] = (a + 1) & ~(DoubleLanes - 1);
    const V xa = Set(l.X[a]), ya = Set(l.Y[a]), za = Set(l.Z[a]);
    const V first = Set(a);
    const V bRow = Set(l.B[a]), negBRow = Set(l.NegB[a]);
    for (int b0 = p.B0[a]; b0 < n; b0 += DoubleLanes, ++v) {
      const int at = v * DoubleLanes;
      const V lane = Add(Set(b0), laneOffsets);
      const V valid = _mm256_and_pd(_mm256_cmp_pd(lane, first, _CMP_GT_OQ), _mm256_cmp_pd(lane, last, _CMP_LT_OQ));
      const V dx = _mm256_blendv_pd(one, Sub(xa, Load(l.X + b0)), valid);
      const V dy = _mm256_blendv_pd(one, Sub(ya, Load(l.Y + b0)), valid);
      const V dz = _mm256_blendv_pd(one, Sub(za, Load(l.Z + b0)), valid);
      const V r2 = Add(Add(Mul(dx, dx), Mul(dy, dy)), Mul(dz, dz));
      const V r = _mm256_sqrt_pd(r2);
      bad = Add(bad, NotFinite(r2, r));
      Store(p.DX + at, dx);
      Store(p.DY + at, dy);
      Store(p.DZ + at, dz);
      Store(p.K + at, r2);
      Store(p.R + at, r);
      if constexpr (F == Formula::Zero) continue;
      const V aB = _mm256_blendv_pd(one, Load(l.A + b0), valid);
      const V bB = _mm256_blendv_pd(one, Load(l.B + b0), valid);
      const V negBB = _mm256_blendv_pd(Neg(one), Load(l.NegB + b0), valid);
      Store(p.OtherA + at, aB);
      Store(p.OtherB + at, bB);
      Store(p.OtherNegB + at, negBB);
      p.SameB[v] = SameBInValidLanes(bB, bRow, valid);
      if constexpr (F == Formula::E) {
        // −B/r, B the other end's
        const V lo = Div(negBB, r), hi = Div(negBRow, r);
        bad = Add(bad, NotFinite(lo, hi));
        Store(p.FLo + at, lo);
        Store(p.FHi + at, hi);
      } else if constexpr (F == Formula::P) {
        const V lo = Div(bB, r), hi = Div(bRow, r);
        bad = Add(bad, NotFinite(lo, hi));
        Store(p.FLo + at, lo);
        Store(p.FHi + at, hi);
      } else {
        Store(p.Q + at, Mul(r, Set(D)));
      }
    }
  }
  p.First[n] = v;
}

// out = fn(in) over every vector, each result checked.
template <typename Fn>
inline void Pass(int count, const double* in, double* out, V& bad, Fn fn) {
  V b = _mm256_setzero_pd();
  for (int at = 0; at < count * DoubleLanes; at += DoubleLanes) {
    const V y = fn(Load(in + at));
    b = Add(b, NotFinite(y));
    Store(out + at, y);
  }
  bad = Add(bad, b);
}

template <class Math, Formula F>
void PairValues(const DoublePacked& l, PairBlocks& p, V& bad) {
  Distances<F>(l, p, bad);
  const int count = p.First[l.N];
  if constexpr (F == Formula::Zero) return;
  if constexpr (F == Formula::SE || F == Formula::SP) {
    V b = _mm256_setzero_pd();
    for (int at = 0; at < count * DoubleLanes; at += DoubleLanes) {
      V sn, cs;
      Math::SinCos(Load(p.Q + at), sn, cs);
      const V r = Load(p.R + at);
      const V q = Add(Mul(sn, Set(C)), r);
      const V g = Add(Mul(cs, Set(C * D)), Set(1));
      b = Add(b, Add(NotFinite(sn, cs), NotFinite(q, g)));
      Store(p.Q + at, q);
      Store(p.G + at, g);
    }
    bad = Add(bad, b);
    // 1/q² = 1/e^(2·ln q)
    Pass(count, p.Q, p.KQ, bad, [](V q) { return Mul(Set(2), Math::Log(q)); });
    Pass(count, p.KQ, p.KQ, bad, [](V e) { return Math::Exp(e); });
    Pass(count, p.KQ, p.KQ, bad, [](V power) { return Div(Set(1), power); });
    // 1/(r²)^1 = 1/e^(1·ln r²), the 1 exact
    Pass(count, p.K, p.K, bad, [](V r2) { return Math::Log(r2); });
  } else {
    // 1/(r²)^1.5 = 1/e^(1.5·ln r²)
    Pass(count, p.K, p.K, bad, [](V r2) { return Mul(Set(1.5), Math::Log(r2)); });
  }
  Pass(count, p.K, p.K, bad, [](V e) { return Math::Exp(e); });
  Pass(count, p.K, p.K, bad, [](V power) { return Div(Set(1), power); });
  if constexpr (F == Formula::P || F == Formula::SP) {
    Pass(count, p.R, p.S, bad, [](V r) { return Math::Log(r); });
  }
  if constexpr (F == Formula::SE || F == Formula::SP) {
    // The exponents: −B/q (SE) or (B/q)·ln r (SP), of both ends.
    V b = _mm256_setzero_pd();
    for (int a = 0; a < l.N; ++a) {
      const V bRow = Set(l.B[a]), negBRow = Set(l.NegB[a]);
      for (int v = p.First[a]; v < p.First[a + 1]; ++v) {
        const int at = v * DoubleLanes;
        const V q = Load(p.Q + at);
        V lo, hi;
        if constexpr (F == Formula::SE) {
          lo = Div(Load(p.OtherNegB + at), q);
          hi = Div(negBRow, q);
        } else {
          const V lnR = Load(p.S + at);
          lo = Mul(Div(Load(p.OtherB + at), q), lnR);
          hi = Mul(Div(bRow, q), lnR);
          // q − g·(ln r·r)
          const V h = Sub(q, Mul(Load(p.G + at), Mul(lnR, Load(p.R + at))));
          b = Add(b, NotFinite(h));
          Store(p.G + at, h);
        }
        b = Add(b, NotFinite(lo, hi));
        Store(p.FLo + at, lo);
        Store(p.FHi + at, hi);
      }
    }
    bad = Add(bad, b);
  }
  if constexpr (F == Formula::P) {
    // ln r·(B/r), and 1 − ln r
    V b = _mm256_setzero_pd();
    for (int at = 0; at < count * DoubleLanes; at += DoubleLanes) {
      const V lnR = Load(p.S + at);
      const V lo = Mul(Load(p.FLo + at), lnR);
      const V hi = Mul(Load(p.FHi + at), lnR);
      b = Add(b, NotFinite(lo, hi));
      Store(p.FLo + at, lo);
      Store(p.FHi + at, hi);
      Store(p.S + at, Sub(Set(1), lnR));
    }
    bad = Add(bad, b);
  }
  Pass(count, p.FLo, p.FLo, bad, [](V e) { return Math::Exp(e); });
  {
    V b = _mm256_setzero_pd();
    for (int v = 0; v < count; ++v) {
      const int at = v * DoubleLanes;
      const V f = p.SameB[v] ? Load(p.FLo + at) : Math::Exp(Load(p.FHi + at));
      b = Add(b, NotFinite(f));
      Store(p.FHi + at, f);
    }
    bad = Add(bad, b);
  }
}

// The accelerations of every packed entry; false when any value the law
// computes is not finite (then `out` holds no meaning).
template <class Math, Formula F>
bool Accelerations(const DoublePacked& l, DoubleAccelerationsPacked& out) {
  const int n = l.N;
  PairBlocks p;
  V bad = _mm256_setzero_pd();
  PairValues<Math, F>(l, p, bad);
  if constexpr (F == Formula::Zero) {
    for (int a = 0; a < n; ++a) out.AX[a] = out.AY[a] = out.AZ[a] = 0;
    return !AnyNaN(bad);
  } else {
    alignas(32) double sumX[DoublePadded] = {};  // by target entry: the terms of the rows above it
    alignas(32) double sumY[DoublePadded] = {};
    alignas(32) double sumZ[DoublePadded] = {};
    alignas(32) double lowX[DoublePadded];  // row a's terms on a itself, by source entry
    alignas(32) double lowY[DoublePadded];
    alignas(32) double lowZ[DoublePadded];
    constexpr bool Sine = F == Formula::SE || F == Formula::SP;
    double badSums = 0;  // NaN once a sum the law computes is not finite
    for (int a = 0; a < n; ++a) {
      // Entry a's sums so far: the sources above it, added as their rows
      // went by (read before this row's vectors, which may pass over lane a).
      double sx = sumX[a], sy = sumY[a], sz = sumZ[a];
      const V aRow = Set(l.A[a]), bRow = Set(l.B[a]);
      for (int v = p.First[a], b0 = p.B0[a]; v < p.First[a + 1]; ++v, b0 += DoubleLanes) {
        const int at = v * DoubleLanes;
        const V k = Load(p.K + at);
        V vx = Mul(Load(p.DX + at), k);
        V vy = Mul(Load(p.DY + at), k);
        V vz = Mul(Load(p.DZ + at), k);
        if constexpr (Sine) {
          const V kq = Load(p.KQ + at), g = Load(p.G + at);
          vx = Mul(g, Mul(kq, vx));
          vy = Mul(g, Mul(kq, vy));
          vz = Mul(g, Mul(kq, vz));
        }
        const V s = F == Formula::P ? Load(p.S + at) : _mm256_setzero_pd();
        // On a (the lower end) from b: b's A and B.
        const V aB = Load(p.OtherA + at), bB = Load(p.OtherB + at), fLo = Load(p.FLo + at);
        Store(lowX + b0, Term<F>(vx, aB, bB, fLo, s));
        Store(lowY + b0, Term<F>(vy, aB, bB, fLo, s));
        Store(lowZ + b0, Term<F>(vz, aB, bB, fLo, s));
        // On b (the higher end) from a: the row's A and B, d negated.
        const V fHi = Load(p.FHi + at);
        Store(sumX + b0, AddTerm<F>(Load(sumX + b0), Term<F>(Neg(vx), aRow, bRow, fHi, s)));
        Store(sumY + b0, AddTerm<F>(Load(sumY + b0), Term<F>(Neg(vy), aRow, bRow, fHi, s)));
        Store(sumZ + b0, AddTerm<F>(Load(sumZ + b0), Term<F>(Neg(vz), aRow, bRow, fHi, s)));
      }
      // Then the sources below it, in ascending order (the three sums side
      // by side, each on its own).
      if (a >= l.XOnlyCount) {
        for (int b = a + 1; b < n; ++b) {
          sx = AddTerm<F>(sx, lowX[b]);
          sy = AddTerm<F>(sy, lowY[b]);
          sz = AddTerm<F>(sz, lowZ[b]);
        }
        out.AX[a] = sx;
        badSums += sx - sx;
        out.AY[a] = sy;
        out.AZ[a] = sz;
        badSums += (sy - sy) + (sz - sz);
      } else {
        for (int b = a + 1; b < n; ++b) sx = AddTerm<F>(sx, lowX[b]);
        out.AX[a] = sx;
        badSums += sx - sx;
        out.AY[a] = out.AZ[a] = 0;
      }
    }
    return !AnyNaN(bad) && badSums == badSums;
  }
}

}  // namespace corvanta::double_law_vector
