#include "core/fast_step.h"

#include <algorithm>
#include <chrono>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/arithmetic_check.h"
#include "core/interaction.h"
#include "core/live_pondons.h"
#include "core/worker_pool.h"
#include "core/step_threads.h"

// Where a value goes to memory and comes back, the kernel pays for it: an
// 80-bit load or store costs about as much as a multiplication chain of
// several steps, and a library call takes its argument from memory and
// clobbers every floating-point register. So the pair values are computed in
// passes, each of one kind of call over a thread's share of the pairs, with
// its arguments stored by an earlier pass (given an argument computed just
// before the call rather than one loaded from memory, the exponential takes
// three times as long here, the sine and cosine a sixth longer), and the work
// between calls is done in the passes where its values are at hand.

namespace corvanta {

namespace {

constexpr int MaxPairs = MaxPondons * (MaxPondons - 1) / 2;

// The live slots, packed: entry a is slot Slot[a].
struct LiveSlots {
  int N = 0;
  int Slot[MaxPondons];
  Real X[MaxPondons], Y[MaxPondons], Z[MaxPondons];
  Real A[MaxPondons], B[MaxPondons];
  Real NegB[MaxPondons];  // -B: (-B)/r is -(B/r) bit for bit
  // The lowest packed index whose B has the same bits as a's. Where two
  // ends share it, every factor that takes the other end's B has the same
  // argument at both ends, bit for bit, and is computed once for both: the
  // same call on the same argument gives the same bits and raises the same
  // flags.
  int SameB[MaxPondons];
  // Pair (a, b) with a < b is number RowStart[a] + b; the pairs are numbered
  // row by row: (0, 1), (0, 2), ..., (1, 2), ...
  int RowStart[MaxPondons];
  int Pairs() const { return N * (N - 1) / 2; }
};

// What the slots' sums take from a pair, kept together so that a sum reading
// down a column of pairs touches one or two cache lines per pair. Lo is the
// lower packed index of a pair, Hi the higher; FLo multiplies the term on Lo
// (it uses Hi's B), FHi the term on Hi. VX, VY and VZ hold, for Lo, the part
// of the term that comes before A: d·(1/(r²)^1.5) (E, P),
// g·((1/q²)·(d·(1/(r²)^1))) (SE) or (q − g·(ln r·r))·((1/q²)·(d·(1/(r²)^1)))
// (SP). Hi's d is Lo's negated, and a negation passes exactly through every
// product, so Hi's part is −V.
struct PairTerm {
  Real VX, VY, VZ;
  Real FLo;          // the exponent of Lo's factor, then the factor
  Real FHi;
  Real OneMinusLnR;  // 1 − ln r (P)
};

// Every value of every unordered pair of live slots.
struct PairValues {
  Real K[MaxPairs];   // r², then the exponent of (r²)^1.5 or (r²)^1, then 1 over the power
  Real R[MaxPairs];   // r (P, SE, SP)
  Real Q[MaxPairs];   // r·D (SE, SP)
  Real KQ[MaxPairs];  // sin(r·D), then q, then 2·ln q, then 1/q² (SE, SP)
  Real S[MaxPairs];   // cos(r·D), then g, then the factor of w (SE, SP)
  PairTerm T[MaxPairs];
};

// A slot's new velocity and position along the three axes (y and z from
// slot 6 on), held back until the whole step is known to be sound. One cache
// line or two of its own per slot: the slots of two threads meet in no line.
struct alignas(64) SlotNext {
  Real V, X, U, Y, W, Z;
};

struct NextValues {
  SlotNext Slot[MaxPondons];  // by packed index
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

// The bits of an 80-bit real, its ten bytes and nothing of the padding.
struct RealKey {
  std::uint64_t Significand;
  std::uint16_t SignAndExponent;
  bool operator==(const RealKey&) const = default;
};

RealKey KeyOf(Real v) {
  unsigned char bytes[sizeof(Real)];
  std::memcpy(bytes, &v, sizeof(Real));
  RealKey k;
  std::memcpy(&k.Significand, bytes, 8);
  std::memcpy(&k.SignAndExponent, bytes + 8, 2);
  return k;
}

void FindEqualB(LiveSlots& l) {
  RealKey keys[MaxPondons];
  for (int a = 0; a < l.N; ++a) {
    keys[a] = KeyOf(l.B[a]);
    int c = 0;
    while (!(keys[c] == keys[a])) ++c;
    l.SameB[a] = c;
  }
}

// Whether the pair's two ends have B of the same bits.
inline bool EqualB(const LiveSlots& l, int a, int b) { return l.SameB[a] == l.SameB[b]; }

LiveSlots PackLiveSlots(const WorldState& w, const SlotPositions& at) {
  LiveSlots l;
  for (const int i : LivePondons(w)) {
    const int a = l.N++;
    l.Slot[a] = i;
    l.X[a] = at.X[i];
    l.Y[a] = at.Y[i];
    l.Z[a] = at.Z[i];
    l.A[a] = w.ParamA[i];
    l.B[a] = w.ParamB[i];
    l.NegB[a] = -l.B[a];
  }
  for (int a = 0; a < l.N; ++a) l.RowStart[a] = a * l.N - a * (a + 1) / 2 - a - 1;
  FindEqualB(l);
  return l;
}

LiveSlots PackLiveSlots(const WorldState& w) { return PackLiveSlots(w, {w.PosX, w.PosY, w.PosZ}); }

}  // namespace

// ---------------------------------------------------------------------------
// sine and cosine

namespace {

// The arguments the start-up check tries: r·D across the distances a world
// has and far beyond, the edges of the library's argument reduction, and the
// special values.
std::vector<Real> StartupTrigArguments() {
  std::vector<Real> args = {0.0L, -0.0L, LDBL_TRUE_MIN, LDBL_MIN, 1e-300L, 1e-20L,
                            0.785398163397448309615L, 1.57079632679489661923L,
                            3.14159265358979323846L, 0x1p63L, 0x1p64L, 1e30L, 1e300L,
                            1e4000L, LDBL_MAX, HUGE_VALL, -HUGE_VALL, NAN, -1.0L, -20.0L};
  for (int k = 0; k < 512; ++k) args.push_back(64.0L * (k + 0.3819660112501051518L) / 512);
  for (Real x = 1e-6L; x < 1e4900L; x *= 1.2345678901234567890e10L) args.push_back(x);
  return args;
}

}  // namespace

bool SinCosAgrees(const TrigCalls& calls, std::span<const Real> args) {
  const ExceptionFlagKeeper keep;
  for (const Real x : args) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const Real s = calls.Sin(x);
    const Real c = calls.Cos(x);
    KeepComputed(s);
    KeepComputed(c);
    const int apart = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    Real sc = 0, cc = 0;
    calls.SinCos(x, &sc, &cc);
    KeepComputed(sc);
    KeepComputed(cc);
    const int together = std::fetestexcept(FE_ALL_EXCEPT);
    if (!SameRealBits(s, sc) || !SameRealBits(c, cc) || apart != together) return false;
  }
  return true;
}

bool StepUsesSinCos() {
  static const bool uses = [] {
    // Called through pointers, so that no compiler merges sinl and cosl of
    // the same argument into the very sincosl they are compared with.
    static Real (*volatile sinCall)(Real) = sinl;
    static Real (*volatile cosCall)(Real) = cosl;
    static void (*volatile sinCosCall)(Real, Real*, Real*) = sincosl;
    const std::vector<Real> args = StartupTrigArguments();
    std::fenv_t caller;
    std::fegetenv(&caller);
    std::fesetround(FE_TONEAREST);  // as the program runs, whatever the first caller's mode
    const bool agrees = SinCosAgrees({sinCall, cosCall, sinCosCall}, args);
    std::fesetenv(&caller);
    return agrees;
  }();
  return uses;
}

// ---------------------------------------------------------------------------
// pair values

namespace {

// A thread's share of the pairs: pieces of rows, each the pairs (A, b) for b
// in BBegin .. BEnd - 1, numbered RowStart[A] + b.
struct PairShare {
  struct Piece {
    int A, BBegin, BEnd;
  };
  int Count = 0;
  Piece Pieces[MaxPondons];
};

// Calls row(a, b, p, rowEnd) for each piece of the share: the piece's pairs
// run from (a, b), number p, to number rowEnd - 1. A row's own values can so
// be loaded once per piece.
template <typename Row>
inline void ForRows(const LiveSlots& l, const PairShare& share, Row row) {
  for (int k = 0; k < share.Count; ++k) {
    const PairShare::Piece& piece = share.Pieces[k];
    const int start = l.RowStart[piece.A];
    row(piece.A, piece.BBegin, start + piece.BBegin, start + piece.BEnd);
  }
}

// dx, dy and dz from a to b's other end, and r² = (dx² + dy²) + dz²; the same
// number from either end of the pair, since (−d)² = d².
inline Real SquaredDistance(Real dx, Real dy, Real dz) { return (dx * dx + dy * dy) + dz * dz; }

// r² and r, and what each formula takes from them before its first call:
// the exponents −B/r (E) or B/r (P, times ln r later) of both ends, or r·D
// (SE, SP). Under Zero only r, for the flags its square root may raise.
template <Formula F>
void Distances(const LiveSlots& l, PairValues& v, const PairShare& share) {
  ForRows(l, share, [&](int a, int b, int p, int rowEnd) {
    const Real xa = l.X[a], ya = l.Y[a], za = l.Z[a];
    const Real ownE = l.NegB[a], ownP = l.B[a];
    for (; p < rowEnd; ++p, ++b) {
      const Real r2 = SquaredDistance(xa - l.X[b], ya - l.Y[b], za - l.Z[b]);
      const Real r = sqrtl(r2);
      v.K[p] = r2;
      if constexpr (F == Formula::E) {
        v.T[p].FLo = l.NegB[b] / r;
        if (!EqualB(l, a, b)) v.T[p].FHi = ownE / r;
      } else if constexpr (F == Formula::P) {
        v.R[p] = r;
        v.T[p].FLo = l.B[b] / r;
        if (!EqualB(l, a, b)) v.T[p].FHi = ownP / r;
      } else if constexpr (F == Formula::SE || F == Formula::SP) {
        v.R[p] = r;
        v.Q[p] = r * ParamD;
      } else {
        v.R[p] = r;
      }
    }
  });
}

// One kind of call after another over the share, with its arguments
// already in memory, so that consecutive calls do not wait for each other.
template <typename Fn>
inline void ForPairs(const LiveSlots& l, const PairShare& share, Fn fn) {
  ForRows(l, share, [&](int, int, int p, int rowEnd) {
    for (; p < rowEnd; ++p) fn(p);
  });
}

// sin(r·D) into KQ and cos(r·D) into S.
void SinesAndCosines(const LiveSlots& l, PairValues& v, const PairShare& share, bool sinCos) {
  if (sinCos) {
    ForPairs(l, share, [&](int p) { sincosl(v.Q[p], &v.KQ[p], &v.S[p]); });
  } else {
    ForPairs(l, share, [&](int p) { v.S[p] = cosl(v.Q[p]); });
    ForPairs(l, share, [&](int p) { v.KQ[p] = sinl(v.Q[p]); });
  }
}

// Under SE: q = (sin(r·D)·C) + r into KQ, g = (cos(r·D)·(C·D)) + 1 into S,
// and the exponents −B/q of both ends.
void QAndGForSE(const LiveSlots& l, PairValues& v, const PairShare& share) {
  const Real C = ParamC;
  const Real CD = ParamC * ParamD;
  ForRows(l, share, [&](int a, int b, int p, int rowEnd) {
    const Real own = l.NegB[a];
    for (; p < rowEnd; ++p, ++b) {
      const Real q = (v.KQ[p] * C) + v.R[p];
      v.KQ[p] = q;
      v.S[p] = (v.S[p] * CD) + 1;
      v.T[p].FLo = l.NegB[b] / q;
      if (!EqualB(l, a, b)) v.T[p].FHi = own / q;
    }
  });
}

// Under P: ln r, once for 1 − ln r and for both ends' Power(r, B/r).
void LogOfRForP(const LiveSlots& l, PairValues& v, const PairShare& share) {
  ForRows(l, share, [&](int a, int b, int p, int rowEnd) {
    for (; p < rowEnd; ++p, ++b) {
      const Real lnR = logl(v.R[p]);
      v.T[p].OneMinusLnR = 1 - lnR;
      v.T[p].FLo = v.T[p].FLo * lnR;
      if (!EqualB(l, a, b)) v.T[p].FHi = v.T[p].FHi * lnR;
    }
  });
}

// Under SP: ln r, and with it what needs sin(r·D) and cos(r·D) but no
// call: q = (sin(r·D)·C) + r into KQ, both ends' exponents (B/q)·ln r of
// Power(r, B/q), and q − g·(ln r·r) with g = (cos(r·D)·(C·D)) + 1 into S.
void LogOfRForSP(const LiveSlots& l, PairValues& v, const PairShare& share) {
  const Real C = ParamC;
  const Real CD = ParamC * ParamD;
  ForRows(l, share, [&](int a, int b, int p, int rowEnd) {
    for (; p < rowEnd; ++p, ++b) {
      const Real lnR = logl(v.R[p]);
      const Real r = v.R[p];
      const Real q = (v.KQ[p] * C) + r;
      const Real g = (v.S[p] * CD) + 1;
      v.KQ[p] = q;
      v.T[p].FLo = (l.B[b] / q) * lnR;
      if (!EqualB(l, a, b)) v.T[p].FHi = (l.B[a] / q) * lnR;
      v.S[p] = q - g * (lnR * r);
    }
  });
}

// Power(x, y) is e^(y·ln x): the logarithms with their y, then the
// exponentials, 1 over the powers of the denominator, and the factors; Hi's
// factor is Lo's where the two ends have B of the same bits (its exponent
// was then never computed apart).
template <Formula F>
void Powers(const LiveSlots& l, PairValues& v, const PairShare& share) {
  constexpr bool Sine = F == Formula::SE || F == Formula::SP;
  if constexpr (Sine) {
    ForPairs(l, share, [&](int p) { v.KQ[p] = 2 * logl(v.KQ[p]); });
    ForPairs(l, share, [&](int p) { v.K[p] = logl(v.K[p]); });  // times 1, exactly
  } else {
    ForPairs(l, share, [&](int p) { v.K[p] = 1.5L * logl(v.K[p]); });
  }
  ForPairs(l, share, [&](int p) { v.K[p] = 1 / expl(v.K[p]); });  // 1/(r²)^1.5 or 1/(r²)^1
  if constexpr (Sine) ForPairs(l, share, [&](int p) { v.KQ[p] = 1 / expl(v.KQ[p]); });  // 1/q²
  ForPairs(l, share, [&](int p) { v.T[p].FLo = expl(v.T[p].FLo); });
  ForRows(l, share, [&](int a, int b, int p, int rowEnd) {
    for (; p < rowEnd; ++p, ++b) v.T[p].FHi = EqualB(l, a, b) ? v.T[p].FLo : expl(v.T[p].FHi);
  });
}

// The part of Lo's term before A, along each axis (see PairTerm).
template <Formula F>
void PartsBeforeA(const LiveSlots& l, PairValues& v, const PairShare& share) {
  constexpr bool Sine = F == Formula::SE || F == Formula::SP;
  ForRows(l, share, [&](int a, int b, int p, int rowEnd) {
    const Real xa = l.X[a], ya = l.Y[a], za = l.Z[a];
    for (; p < rowEnd; ++p, ++b) {
      const Real k = v.K[p];
      const Real ux = (xa - l.X[b]) * k;
      const Real uy = (ya - l.Y[b]) * k;
      const Real uz = (za - l.Z[b]) * k;
      PairTerm& t = v.T[p];
      if constexpr (Sine) {
        const Real kq = v.KQ[p];
        const Real g = v.S[p];
        t.VX = g * (kq * ux);
        t.VY = g * (kq * uy);
        t.VZ = g * (kq * uz);
      } else {
        t.VX = ux;
        t.VY = uy;
        t.VZ = uz;
      }
    }
  });
}

// Every value of the share's pairs.
template <Formula F>
void ComputePairs(const LiveSlots& l, PairValues& v, const PairShare& share, bool sinCos) {
  Distances<F>(l, v, share);
  if constexpr (F == Formula::Zero) {
    KeepComputed(v.R);  // computed for its flags only, as the law does
    return;
  } else {
    if constexpr (F == Formula::SE || F == Formula::SP) SinesAndCosines(l, v, share, sinCos);
    if constexpr (F == Formula::SE) QAndGForSE(l, v, share);
    if constexpr (F == Formula::P) LogOfRForP(l, v, share);
    if constexpr (F == Formula::SP) LogOfRForSP(l, v, share);
    Powers<F>(l, v, share);
    PartsBeforeA<F>(l, v, share);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// slot sums

namespace {

struct SlotSums {
  Real X = 0, Y = 0, Z = 0;
};

// Slot a's sum along x over the other live slots in ascending order.
template <Formula F>
Real SumAlongX(const LiveSlots& l, const PairValues& v, int a) {
  auto s = [&](int p) { return F == Formula::P ? v.T[p].OneMinusLnR : 0; };
  // Below a, a is the higher slot of the pair (b, a); above a, the lower one.
  Real sx = 0;
  for (int b = 0; b < a; ++b) {
    const int p = l.RowStart[b] + a;
    Add<F>(sx, Term<F>(-v.T[p].VX, l.A[b], l.B[b], v.T[p].FHi, s(p)));
  }
  for (int b = a + 1, p = l.RowStart[a] + b; b < l.N; ++b, ++p) {
    Add<F>(sx, Term<F>(v.T[p].VX, l.A[b], l.B[b], v.T[p].FLo, s(p)));
  }
  return sx;
}

// Slot a's sums along the three axes, in the same order.
template <Formula F>
SlotSums SumAlongXYZ(const LiveSlots& l, const PairValues& v, int a) {
  auto s = [&](int p) { return F == Formula::P ? v.T[p].OneMinusLnR : 0; };
  SlotSums sum;
  for (int b = 0; b < a; ++b) {
    const int p = l.RowStart[b] + a;
    const PairTerm& t = v.T[p];
    const Real A = l.A[b], B = l.B[b], f = t.FHi;
    Add<F>(sum.X, Term<F>(-t.VX, A, B, f, s(p)));
    Add<F>(sum.Y, Term<F>(-t.VY, A, B, f, s(p)));
    Add<F>(sum.Z, Term<F>(-t.VZ, A, B, f, s(p)));
  }
  for (int b = a + 1, p = l.RowStart[a] + b; b < l.N; ++b, ++p) {
    const PairTerm& t = v.T[p];
    const Real A = l.A[b], B = l.B[b], f = v.T[p].FLo;
    Add<F>(sum.X, Term<F>(t.VX, A, B, f, s(p)));
    Add<F>(sum.Y, Term<F>(t.VY, A, B, f, s(p)));
    Add<F>(sum.Z, Term<F>(t.VZ, A, B, f, s(p)));
  }
  return sum;
}

bool Finite(Real v) { return std::isfinite(v); }

// Velocity first, then the position from the velocity just updated.
inline bool Advance(Real accel, Real dt, Real vel, Real pos, Real& newVel, Real& newPos) {
  newVel = vel + accel * dt;
  newPos = pos + newVel * dt;
  return Finite(accel) && Finite(newVel) && Finite(newPos);
}

// Slot a's sums: along x only for a slot that moves along x only.
template <Formula F>
SlotSums SumsOfSlot(const LiveSlots& l, const PairValues& v, int a) {
  SlotSums sum;
  if constexpr (F != Formula::Zero) {
    if (MovesAlongYZ(l.Slot[a])) {
      sum = SumAlongXYZ<F>(l, v, a);
    } else {
      sum.X = SumAlongX<F>(l, v, a);
    }
  }
  return sum;
}

// Slot a's sums alone, as its accelerations, into n's velocities (V, U, W);
// false when any of them is not finite.
template <Formula F>
bool AccelerationsOfSlot(const LiveSlots& l, const PairValues& v, int a, NextValues& n) {
  const SlotSums sum = SumsOfSlot<F>(l, v, a);
  n.Slot[a].V = sum.X;
  n.Slot[a].U = sum.Y;
  n.Slot[a].W = sum.Z;
  return Finite(sum.X) && Finite(sum.Y) && Finite(sum.Z);
}

// Slot a's sums and its new velocity and position; false when any of them
// is not finite.
template <Formula F>
bool AdvanceSlot(const WorldState& w, const LiveSlots& l, const PairValues& v, int a,
                 NextValues& n) {
  const int i = l.Slot[a];
  const Real dt = w.TimeStep;
  const bool yz = MovesAlongYZ(i);
  const SlotSums sum = SumsOfSlot<F>(l, v, a);
  bool sound = Advance(sum.X, dt, w.NewV[i], w.NewX[i], n.Slot[a].V, n.Slot[a].X);
  if (yz) {
    sound = Advance(sum.Y, dt, w.NewU[i], w.NewY[i], n.Slot[a].U, n.Slot[a].Y) && sound;
    sound = Advance(sum.Z, dt, w.NewW[i], w.NewZ[i], n.Slot[a].W, n.Slot[a].Z) && sound;
  }
  return sound;
}

}  // namespace

// ---------------------------------------------------------------------------
// the step's work on its threads

namespace {

// One step's work in units: first the pairs in runs of consecutive pairs,
// then, once every pair is done, the slots in runs of consecutive slots.
// Whichever thread is free takes the next unit, and every value is computed
// by exactly one unit in the same way, whatever the number of threads or
// who does what. Each unit tests the floating-point flags it raised.
struct StepWork {
  static constexpr int MaxThreads = 64;
  static constexpr int PairUnitsPerThread = 4;
  static constexpr int SlotUnitsPerThread = 2;
  static constexpr int MaxUnits = MaxThreads * PairUnitsPerThread + MaxPondons;

  StepWork(const WorldState& world, const LiveSlots& live, PairValues& pairs, NextValues& next,
           Formula formula, int threads, bool accelerationsOnly = false)
      : W(world), L(live), V(pairs), Next(next), Law(formula), Threads(std::clamp(threads, 1, MaxThreads)),
        AccelerationsOnly(accelerationsOnly) {
    // On one thread one unit of each; else a few per thread, so that the
    // last ones to finish are short.
    PairUnits = Threads == 1 ? 1 : std::clamp(L.Pairs() / 16, 1, Threads * PairUnitsPerThread);
    SlotUnits = std::clamp(Threads == 1 ? 1 : Threads * SlotUnitsPerThread, 1, std::max(L.N, 1));
    ShareOutSlots();
    Units.Count = 2;
    Units.End[0] = PairUnits;
    Units.End[1] = PairUnits + SlotUnits;
    if (Threads > 1) std::fegetenv(&Env);
  }

  // Slots 1 to 5 have one sum each, the others three: about half the work.
  int Weight(int a) const { return MovesAlongYZ(L.Slot[a]) ? 2 : 1; }

  void ShareOutSlots() {
    int total = 0;
    for (int a = 0; a < L.N; ++a) total += Weight(a);
    int a = 0, done = 0;
    for (int u = 0; u < SlotUnits; ++u) {
      SlotBegin[u] = a;
      while (a < L.N && done * SlotUnits < total * (u + 1)) done += Weight(a++);
    }
    SlotBegin[SlotUnits] = L.N;
  }

  // Pair unit u: its equal part of the pairs in their order, row by row.
  PairShare ShareOfPairs(int u) const {
    const int count = L.Pairs();
    const int lo = count * u / PairUnits, hi = count * (u + 1) / PairUnits;
    PairShare share;
    for (int a = 0, at = 0; a < L.N && at < hi; ++a) {
      const int length = L.N - 1 - a;
      const int from = std::max(lo, at), to = std::min(hi, at + length);
      if (from < to) share.Pieces[share.Count++] = {a, a + 1 + from - at, a + 1 + to - at};
      at += length;
    }
    return share;
  }

  void operator()(int unit, int thread) {
    switch (Law) {
      case Formula::E: Run<Formula::E>(unit, thread); break;
      case Formula::P: Run<Formula::P>(unit, thread); break;
      case Formula::SE: Run<Formula::SE>(unit, thread); break;
      case Formula::SP: Run<Formula::SP>(unit, thread); break;
      case Formula::Zero: Run<Formula::Zero>(unit, thread); break;
    }
  }

  template <Formula F>
  void Run(int unit, int thread) {
    if (thread != 0 && !EnvSet[thread].Set) {
      std::fesetenv(&Env);
      EnvSet[thread].Set = true;
    }
    ClearArithmeticFlags();
    bool sound = true;
    if (unit < PairUnits) {
      const PairShare pairs = ShareOfPairs(unit);
      if (pairs.Count > 0) ComputePairs<F>(L, V, pairs, SinCos);
    } else {
      const int u = unit - PairUnits;
      for (int a = SlotBegin[u]; a < SlotBegin[u + 1]; ++a) {
        const bool slotSound =
            AccelerationsOnly ? AccelerationsOfSlot<F>(L, V, a, Next) : AdvanceSlot<F>(W, L, V, a, Next);
        sound = slotSound && sound;
      }
    }
    // Every value fed `sound` or was stored for the others, so all of them
    // were computed before the flags are read.
    KeepComputed(V);
    Failed[unit] = !sound || std::fetestexcept(CountedFlags) != 0;
  }

  bool AnyFailed() const {
    for (int u = 0; u < Units.Units(); ++u)
      if (Failed[u]) return true;
    return false;
  }

  const WorldState& W;
  const LiveSlots& L;
  PairValues& V;
  NextValues& Next;
  const Formula Law;
  const int Threads;
  const bool AccelerationsOnly;  // the slots' sums alone, not the advance
  const bool SinCos = StepUsesSinCos();
  int PairUnits = 1, SlotUnits = 1;
  WorkerPool::Phases Units;
  int SlotBegin[MaxPondons + 1];  // slot unit u sums slots SlotBegin[u] .. SlotBegin[u + 1] - 1
  std::fenv_t Env{};  // the caller's, for the workers
  struct alignas(64) ThreadEnv {
    bool Set = false;  // this worker runs with Env
  };
  ThreadEnv EnvSet[MaxThreads];
  bool Failed[MaxUnits] = {};  // a flag raised or a value not finite in this unit
};

void Commit(const LiveSlots& l, const NextValues& n, WorldState& w) {
  for (int a = 0; a < l.N; ++a) {
    const int i = l.Slot[a];
    w.NewV[i] = n.Slot[a].V;
    w.NewX[i] = n.Slot[a].X;
    if (MovesAlongYZ(i)) {
      w.NewU[i] = n.Slot[a].U;
      w.NewY[i] = n.Slot[a].Y;
      w.NewW[i] = n.Slot[a].W;
      w.NewZ[i] = n.Slot[a].Z;
    }
  }
}

// The step's units on pool's threads, or on this one (pool null); side is
// done once, before anything is written. False when any unit failed.
bool RunWork(StepWork& work, WorkerPool* pool, SideWork side) {
  if (work.Threads == 1) {
    side();
    work(0, 0);
    work(1, 0);
  } else {
    pool->Run(work.Threads, work.Units, work, side);
  }
  return !work.AnyFailed();
}

int ThreadsOfPool(const WorkerPool* pool, int threads) { return pool == nullptr ? 1 : std::min(threads, pool->Size()); }

// pool may be null for one thread. side is done once, before the commit.
bool ComputeNext(WorldState& w, Formula f, const LiveSlots& l, WorkerPool* pool, int threads, SideWork side) {
  PairValues v;
  NextValues n;
  StepWork work(w, l, v, n, f, ThreadsOfPool(pool, threads));
  if (!RunWork(work, pool, side)) return false;
  Commit(l, n, w);
  return true;
}

bool AccelerationsOnThreads(const WorldState& w, Formula f, const LiveSlots& l, WorkerPool* pool, int threads,
                            Accelerations& out) {
  PairValues v;
  NextValues n;
  StepWork work(w, l, v, n, f, ThreadsOfPool(pool, threads), true);
  if (!RunWork(work, pool, {})) return false;
  for (int a = 0; a < l.N; ++a) {
    const int i = l.Slot[a];
    out.X[i] = n.Slot[a].V;
    out.Y[i] = n.Slot[a].U;
    out.Z[i] = n.Slot[a].W;
  }
  return true;
}

// Runs compute(n) on the threads, timing it for the tuner where it tunes.
template <typename Compute>
bool OnThreads(StepThreads& threads, int live, Formula f, Compute compute) {
  const int n = threads.ThreadsFor(live, f);
  if (!threads.Tuning()) return compute(n);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const bool sound = compute(n);
  threads.StepTook(n, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  return sound;
}

}  // namespace

bool TryComputeNextFast(WorldState& w, Formula f) {
  const LiveSlots l = PackLiveSlots(w);
  return ComputeNext(w, f, l, nullptr, 1, {});
}

bool TryComputeNextFast(WorldState& w, Formula f, StepThreads& threads, SideWork side) {
  const LiveSlots l = PackLiveSlots(w);
  return OnThreads(threads, l.N, f, [&](int n) { return ComputeNext(w, f, l, &threads.Pool(), n, side); });
}

bool TryAccelerationsFast(const WorldState& w, const SlotPositions& at, Formula f, StepThreads* threads,
                          Accelerations& out) {
  const LiveSlots l = PackLiveSlots(w, at);
  if (threads == nullptr) return AccelerationsOnThreads(w, f, l, nullptr, 1, out);
  return OnThreads(*threads, l.N, f,
                   [&](int n) { return AccelerationsOnThreads(w, f, l, &threads->Pool(), n, out); });
}

}  // namespace corvanta
