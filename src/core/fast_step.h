#pragma once
// The fast evaluation of one step's motion. It gives the same bits as the
// axis-by-axis evaluation through Accel(): the distance and every
// transcendental factor of a pair are computed once per step (the ones that
// depend on the other slot's A and B once per ordered pair), and each slot's
// sum still adds its terms in ascending slot order with the law's order of
// operations. On several threads each thread computes a run of the pairs
// and then, past a barrier, a run of the slots' sums, each sum on one thread
// in the same order, so the result does not depend on the number of threads.

#include <span>

#include "core/accelerations.h"
#include "core/formula.h"
#include "core/real.h"
#include "core/side_work.h"
#include "core/world_state.h"

namespace corvanta {

class StepThreads;

// The first half of a step (see ComputeNextStepReference): adds acceleration
// times dt to NewV..NewW of every live slot, then the new velocity times dt
// to NewX..NewZ (slots 1 to 5 along x only). Writes nothing else.
//
// Returns false, with the world exactly as it was, when the arithmetic went
// wrong anywhere (a raised division-by-zero, invalid or overflow flag, on any
// of the threads, or a non-finite acceleration, velocity or position): the
// caller then runs the straightforward first half, which raises the error
// the law raises first. Allocates nothing. On one thread, the caller's.
bool TryComputeNextFast(WorldState& w, Formula f);

// The same on as many of `threads` as it chooses for the number of live
// pondons (StepThreads::ThreadsFor). The workers take the caller's rounding
// and precision control for the step. Not to be called from two threads at
// once with the same StepThreads. side is called once, on this thread,
// before anything of w is written, where it can in time this thread would
// wait for the others (WorkerPool::Run); what it throws leaves with w as it
// was.
bool TryComputeNextFast(WorldState& w, Formula f, StepThreads& threads, SideWork side = {});

// The law's acceleration of every live slot (along x only for a slot that
// moves along x only; its y and z stay 0) with the live slots at `at`
// instead of PosX..PosZ, into out; other slots of out are left as they are.
// The same bits as the straightforward Accel() at those positions. Returns
// false, out unchanged, where the arithmetic went wrong anywhere (as
// TryComputeNextFast). On the threads where given, else on the caller's.
bool TryAccelerationsFast(const WorldState& w, const SlotPositions& at, Formula f, StepThreads* threads,
                          Accelerations& out);

// The sine and cosine of r·D under SE and SP come from one sincosl call when
// it gives the bits and the floating-point flags of sinl and cosl, and from
// the two calls otherwise.
struct TrigCalls {
  Real (*Sin)(Real);
  Real (*Cos)(Real);
  void (*SinCos)(Real, Real*, Real*);
};

// Whether calls.SinCos gives, at every argument, the same bits as calls.Sin
// and calls.Cos and raises the same floating-point flags as the two together.
bool SinCosAgrees(const TrigCalls& calls, std::span<const Real> args);

// Whether steps use this C library's sincosl: SinCosAgrees for sinl, cosl
// and sincosl over arguments across the range of r·D and special values,
// checked once, on first use.
bool StepUsesSinCos();

}  // namespace corvanta
