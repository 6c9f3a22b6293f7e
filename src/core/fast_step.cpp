#include "core/fast_step.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/arithmetic_check.h"
#include "core/interaction.h"
#include "core/spin_barrier.h"
#include "core/step_threads.h"

// Where a value goes to memory and comes back, the kernel pays for it: an
// 80-bit load or store costs about as much as a multiplication chain of
// several steps, and a library call takes its argument from memory and
// clobbers every floating-point register. So the pair values are computed in
// passes, each of one kind of call over a block of pairs with its arguments
// stored by an earlier pass (the exponential waits far longer for an argument
// computed just before the call than for one loaded), and the work between
// calls is done where the values are at hand.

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
  // Pair (a, b) with a < b is number RowStart[a] + b; the pairs are numbered
  // row by row: (0, 1), (0, 2), ..., (1, 2), ...
  int RowStart[MaxPondons];
  int Pairs() const { return N * (N - 1) / 2; }
};

// One value per unordered pair of live slots. Lo is the lower packed index of
// a pair, Hi the higher; FLo multiplies the term on Lo (it uses Hi's B), FHi
// the term on Hi. VX, VY and VZ hold, for Lo, the part of the term that comes
// before A: d·(1/(r²)^1.5) (E, P), g·((1/q²)·(d·(1/(r²)^1))) (SE) or
// (q − g·(ln r·r))·((1/q²)·(d·(1/(r²)^1))) (SP). Hi's d is Lo's negated, and a
// negation passes exactly through every product, so Hi's part is −V.
struct PairValues {
  Real K[MaxPairs];    // r², then the exponent of (r²)^1.5 or (r²)^1, then 1 over the power
  Real R[MaxPairs];    // r (P, SE, SP)
  Real Q[MaxPairs];    // r·D, then its sine, then q (SE, SP)
  Real KQ[MaxPairs];   // q, then 2·ln q, then 1/q² (SE, SP)
  Real S[MaxPairs];    // 1 − ln r (P); cos(r·D), then g, then the factor of w (SE, SP)
  Real FLo[MaxPairs];  // the exponent of Lo's factor, then the factor
  Real FHi[MaxPairs];
  Real VX[MaxPairs];
  Real VY[MaxPairs];
  Real VZ[MaxPairs];
};

// A slot's new velocity and position along the three axes (y and z from
// slot 6 on), held back until the whole step is known to be sound.
struct NextValues {
  Real V[MaxPondons], X[MaxPondons];
  Real U[MaxPondons], Y[MaxPondons];
  Real W[MaxPondons], Z[MaxPondons];
};

LiveSlots PackLiveSlots(const WorldState& w) {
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
    l.NegB[a] = -l.B[a];
  }
  for (int a = 0; a < l.N; ++a) l.RowStart[a] = a * l.N - a * (a + 1) / 2 - a - 1;
  return l;
}

}  // namespace

// ---------------------------------------------------------------------------
// sine and cosine

namespace {

bool SameRealBits(Real a, Real b) { return std::memcmp(&a, &b, RealBytes) == 0; }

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

// Calls row(a, b, p, rowEnd) for each row's share of the pairs begin..end-1:
// the row's pairs run from (a, b), number p, to number rowEnd - 1. The row's
// own values can so be loaded once per row.
template <typename Row>
inline void ForRows(const LiveSlots& l, int begin, int end, Row row) {
  int a = 0;
  while (l.RowStart[a] + l.N <= begin) ++a;
  for (int p = begin; p < end; ++a) {
    const int rowEnd = std::min(end, l.RowStart[a] + l.N);
    row(a, p - l.RowStart[a], p, rowEnd);
    p = rowEnd;
  }
}

// dx, dy and dz from a to b's other end, and r² = (dx² + dy²) + dz²; the same
// number from either end of the pair, since (−d)² = d².
inline Real SquaredDistance(Real dx, Real dy, Real dz) { return (dx * dx + dy * dy) + dz * dz; }

// r² and r, and what each formula takes from them before its first call:
// the exponents −B/r (E) or B/r (P, times ln r later) of both ends, or r·D
// (SE, SP). Under Zero only r, for the flags its square root may raise.
template <Formula F>
void Distances(const LiveSlots& l, PairValues& v, int begin, int end) {
  ForRows(l, begin, end, [&](int a, int b, int p, int rowEnd) {
    const Real xa = l.X[a], ya = l.Y[a], za = l.Z[a];
    const Real ownE = l.NegB[a], ownP = l.B[a];
    for (; p < rowEnd; ++p, ++b) {
      const Real r2 = SquaredDistance(xa - l.X[b], ya - l.Y[b], za - l.Z[b]);
      const Real r = sqrtl(r2);
      v.K[p] = r2;
      if constexpr (F == Formula::E) {
        v.FLo[p] = l.NegB[b] / r;
        v.FHi[p] = ownE / r;
      } else if constexpr (F == Formula::P) {
        v.R[p] = r;
        v.FLo[p] = l.B[b] / r;
        v.FHi[p] = ownP / r;
      } else {
        v.R[p] = r;
        v.Q[p] = r * ParamD;
      }
    }
  });
}

// One kind of call after another over the block, with its arguments already
// in memory, so that consecutive calls do not wait for each other.
template <typename Fn>
inline void ForPairs(int begin, int end, Fn fn) {
  for (int p = begin; p < end; ++p) fn(p);
}

// sin(r·D) into Q and cos(r·D) into S.
void SinesAndCosines(PairValues& v, int begin, int end, bool sinCos) {
  if (sinCos) {
    ForPairs(begin, end, [&](int p) { sincosl(v.Q[p], &v.Q[p], &v.S[p]); });
  } else {
    ForPairs(begin, end, [&](int p) { v.S[p] = cosl(v.Q[p]); });
    ForPairs(begin, end, [&](int p) { v.Q[p] = sinl(v.Q[p]); });
  }
}

// q = (sin(r·D)·C) + r into Q and KQ, g = (cos(r·D)·(C·D)) + 1 into S; under
// SE also the exponents −B/q of both ends.
template <Formula F>
void QAndG(const LiveSlots& l, PairValues& v, int begin, int end) {
  const Real C = ParamC;
  const Real CD = ParamC * ParamD;
  ForRows(l, begin, end, [&](int a, int b, int p, int rowEnd) {
    const Real own = l.NegB[a];
    for (; p < rowEnd; ++p, ++b) {
      const Real q = (v.Q[p] * C) + v.R[p];
      v.Q[p] = q;
      v.KQ[p] = q;
      v.S[p] = (v.S[p] * CD) + 1;
      if constexpr (F == Formula::SE) {
        v.FLo[p] = l.NegB[b] / q;
        v.FHi[p] = own / q;
      }
    }
  });
}

// Under P: ln r, once for 1 − ln r and for both ends' Power(r, B/r).
void LogOfRForP(PairValues& v, int begin, int end) {
  ForPairs(begin, end, [&](int p) {
    const Real lnR = logl(v.R[p]);
    v.S[p] = 1 - lnR;
    v.FLo[p] = v.FLo[p] * lnR;
    v.FHi[p] = v.FHi[p] * lnR;
  });
}

// Under SP: ln r, once for both ends' Power(r, B/q) and for
// q − g·(ln r·r).
void LogOfRForSP(const LiveSlots& l, PairValues& v, int begin, int end) {
  ForRows(l, begin, end, [&](int a, int b, int p, int rowEnd) {
    for (; p < rowEnd; ++p, ++b) {
      const Real lnR = logl(v.R[p]);
      const Real q = v.Q[p];
      v.FLo[p] = (l.B[b] / q) * lnR;
      v.FHi[p] = (l.B[a] / q) * lnR;
      v.S[p] = q - v.S[p] * (lnR * v.R[p]);
    }
  });
}

// Power(x, y) is e^(y·ln x): the logarithms with their y, then the
// exponentials, 1 over the powers of the denominator, and the factors.
template <Formula F>
void Powers(PairValues& v, int begin, int end) {
  constexpr bool Sine = F == Formula::SE || F == Formula::SP;
  if constexpr (Sine) {
    ForPairs(begin, end, [&](int p) { v.KQ[p] = 2 * logl(v.KQ[p]); });
    ForPairs(begin, end, [&](int p) { v.K[p] = logl(v.K[p]); });  // times 1, exactly
  } else {
    ForPairs(begin, end, [&](int p) { v.K[p] = 1.5L * logl(v.K[p]); });
  }
  ForPairs(begin, end, [&](int p) { v.K[p] = 1 / expl(v.K[p]); });  // 1/(r²)^1.5 or 1/(r²)^1
  if constexpr (Sine) ForPairs(begin, end, [&](int p) { v.KQ[p] = 1 / expl(v.KQ[p]); });  // 1/q²
  ForPairs(begin, end, [&](int p) { v.FLo[p] = expl(v.FLo[p]); });
  ForPairs(begin, end, [&](int p) { v.FHi[p] = expl(v.FHi[p]); });
}

// The part of Lo's term before A, along each axis (see PairValues).
template <Formula F>
void PartsBeforeA(const LiveSlots& l, PairValues& v, int begin, int end) {
  constexpr bool Sine = F == Formula::SE || F == Formula::SP;
  ForRows(l, begin, end, [&](int a, int b, int p, int rowEnd) {
    const Real xa = l.X[a], ya = l.Y[a], za = l.Z[a];
    for (; p < rowEnd; ++p, ++b) {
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
  });
}

// Every value of the pairs begin..end-1.
template <Formula F>
void ComputePairs(const LiveSlots& l, PairValues& v, int begin, int end, bool sinCos) {
  Distances<F>(l, v, begin, end);
  if constexpr (F == Formula::Zero) {
    KeepComputed(v.R);  // computed for its flags only, as the law does
    return;
  } else {
    if constexpr (F == Formula::SE || F == Formula::SP) {
      SinesAndCosines(v, begin, end, sinCos);
      QAndG<F>(l, v, begin, end);
    }
    if constexpr (F == Formula::P) LogOfRForP(v, begin, end);
    if constexpr (F == Formula::SP) LogOfRForSP(l, v, begin, end);
    Powers<F>(v, begin, end);
    PartsBeforeA<F>(l, v, begin, end);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// slot sums

namespace {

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

struct SlotSums {
  Real X = 0, Y = 0, Z = 0;
};

// Slot a's sum along x over the other live slots in ascending order.
template <Formula F>
Real SumAlongX(const LiveSlots& l, const PairValues& v, int a) {
  auto s = [&](int p) { return F == Formula::P ? v.S[p] : 0; };
  // Below a, a is the higher slot of the pair (b, a); above a, the lower one.
  Real sx = 0;
  for (int b = 0; b < a; ++b) {
    const int p = l.RowStart[b] + a;
    Add<F>(sx, Term<F>(-v.VX[p], l.A[b], l.B[b], v.FHi[p], s(p)));
  }
  for (int b = a + 1, p = l.RowStart[a] + b; b < l.N; ++b, ++p) {
    Add<F>(sx, Term<F>(v.VX[p], l.A[b], l.B[b], v.FLo[p], s(p)));
  }
  return sx;
}

// Slot a's sums along the three axes, in the same order.
template <Formula F>
SlotSums SumAlongXYZ(const LiveSlots& l, const PairValues& v, int a) {
  auto s = [&](int p) { return F == Formula::P ? v.S[p] : 0; };
  SlotSums sum;
  for (int b = 0; b < a; ++b) {
    const int p = l.RowStart[b] + a;
    const Real A = l.A[b], B = l.B[b], f = v.FHi[p];
    Add<F>(sum.X, Term<F>(-v.VX[p], A, B, f, s(p)));
    Add<F>(sum.Y, Term<F>(-v.VY[p], A, B, f, s(p)));
    Add<F>(sum.Z, Term<F>(-v.VZ[p], A, B, f, s(p)));
  }
  for (int b = a + 1, p = l.RowStart[a] + b; b < l.N; ++b, ++p) {
    const Real A = l.A[b], B = l.B[b], f = v.FLo[p];
    Add<F>(sum.X, Term<F>(v.VX[p], A, B, f, s(p)));
    Add<F>(sum.Y, Term<F>(v.VY[p], A, B, f, s(p)));
    Add<F>(sum.Z, Term<F>(v.VZ[p], A, B, f, s(p)));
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

// Slot a's sums and its new velocity and position; false when any of them
// is not finite.
template <Formula F>
bool AdvanceSlot(const WorldState& w, const LiveSlots& l, const PairValues& v, int a,
                 NextValues& n) {
  const int i = l.Slot[a];
  const Real dt = w.TimeStep;
  const bool yz = i >= FirstSlotWithYZ;
  SlotSums sum;
  if constexpr (F != Formula::Zero) {
    if (yz) {
      sum = SumAlongXYZ<F>(l, v, a);
    } else {
      sum.X = SumAlongX<F>(l, v, a);
    }
  }
  bool sound = Advance(sum.X, dt, w.NewV[i], w.NewX[i], n.V[a], n.X[a]);
  if (yz) {
    sound = Advance(sum.Y, dt, w.NewU[i], w.NewY[i], n.U[a], n.Y[a]) && sound;
    sound = Advance(sum.Z, dt, w.NewW[i], w.NewZ[i], n.W[a], n.Z[a]) && sound;
  }
  return sound;
}

}  // namespace

// ---------------------------------------------------------------------------
// the step's work on its threads

namespace {

// One step's work, run by each of its threads: first the pairs, handed out
// in blocks, then, once every pair is done, the slots, one at a time. Every
// value is computed by exactly one thread in the same way, whatever the
// number of threads. Each thread tests its own floating-point flags.
struct StepWork {
  StepWork(const WorldState& world, const LiveSlots& live, PairValues& pairs, NextValues& next,
           Formula formula, int threads)
      : W(world), L(live), V(pairs), Next(next), F(formula), Threads(threads), Barrier(threads) {
    const int count = L.Pairs();
    // One block for one thread; else a few per thread, for the threads the
    // system delays.
    BlockSize = threads == 1 ? std::max(count, 1) : std::max(16, count / (4 * threads) + 1);
    Blocks = (count + BlockSize - 1) / BlockSize;
    if (threads > 1) std::fegetenv(&Env);
  }

  void operator()(int thread) {
    switch (F) {
      case Formula::E: Run<Formula::E>(thread); break;
      case Formula::P: Run<Formula::P>(thread); break;
      case Formula::SE: Run<Formula::SE>(thread); break;
      case Formula::SP: Run<Formula::SP>(thread); break;
      case Formula::Zero: Run<Formula::Zero>(thread); break;
    }
  }

  template <Formula F>
  void Run(int thread) {
    if (thread != 0) std::fesetenv(&Env);
    ClearArithmeticFlags();
    const int count = L.Pairs();
    for (int block; (block = NextBlock.fetch_add(1, std::memory_order_relaxed)) < Blocks;) {
      const int begin = block * BlockSize;
      ComputePairs<F>(L, V, begin, std::min(count, begin + BlockSize), SinCos);
    }
    Barrier.ArriveAndWait();
    bool sound = true;
    for (int a; (a = NextSlot.fetch_add(1, std::memory_order_relaxed)) < L.N;) {
      sound = AdvanceSlot<F>(W, L, V, a, Next) && sound;
    }
    // Every value fed `sound` or was stored for the others, so all of them
    // were computed before the flags are read.
    KeepComputed(V);
    if (!sound || std::fetestexcept(CountedFlags) != 0) {
      Failed.store(true, std::memory_order_relaxed);
    }
  }

  const WorldState& W;
  const LiveSlots& L;
  PairValues& V;
  NextValues& Next;
  const Formula F;
  const int Threads;
  const bool SinCos = StepUsesSinCos();
  int BlockSize = 1;
  int Blocks = 0;
  std::fenv_t Env{};  // the caller's, for the workers
  std::atomic<int> NextBlock{0};
  std::atomic<int> NextSlot{0};
  std::atomic<bool> Failed{false};
  SpinBarrier Barrier;
};

void Commit(const LiveSlots& l, const NextValues& n, WorldState& w) {
  for (int a = 0; a < l.N; ++a) {
    const int i = l.Slot[a];
    w.NewV[i] = n.V[a];
    w.NewX[i] = n.X[a];
    if (i >= FirstSlotWithYZ) {
      w.NewU[i] = n.U[a];
      w.NewY[i] = n.Y[a];
      w.NewW[i] = n.W[a];
      w.NewZ[i] = n.Z[a];
    }
  }
}

// pool may be null for one thread.
bool ComputeNext(WorldState& w, Formula f, const LiveSlots& l, WorkerPool* pool, int threads) {
  PairValues v;
  NextValues n;
  StepWork work(w, l, v, n, f, pool == nullptr ? 1 : threads);
  if (work.Threads == 1) {
    work(0);
  } else {
    pool->Run(work.Threads, work);
  }
  if (work.Failed.load(std::memory_order_relaxed)) return false;
  Commit(l, n, w);
  return true;
}

}  // namespace

bool TryComputeNextFast(WorldState& w, Formula f) {
  const LiveSlots l = PackLiveSlots(w);
  return ComputeNext(w, f, l, nullptr, 1);
}

bool TryComputeNextFast(WorldState& w, Formula f, StepThreads& threads) {
  const LiveSlots l = PackLiveSlots(w);
  return ComputeNext(w, f, l, &threads.Pool(), threads.ThreadsFor(l.N, f));
}

}  // namespace corvanta
