#pragma once
// The program's own step, semi-implicit Euler (the integrator `euler`): its
// first half, fast (fast_step.h) or straightforward (here), then the second
// half every step shares (step_commit.h: the copy into the current and
// drawing arrays, and the annihilation of close pairs when it is on).
// A step reads: AdvanceStep -> the first half -> CommitNextStep.

#include <cstdint>

#include "core/annihilation.h"
#include "core/formula.h"
#include "core/side_work.h"
#include "core/step_commit.h"
#include "core/world_state.h"

namespace corvanta {

class StepThreads;

// The step both programs run, on the caller's thread. On an ArithmeticError
// the step is abandoned: positions and velocities stay those of the last
// completed step and the next-step arrays are set back equal to them before
// the error leaves.
void AdvanceStep(WorldState& w, Formula f);
// The same with side work done first (see the next one).
void AdvanceStep(WorldState& w, Formula f, SideWork side);

// The same step on as many of `threads` as pay for the number of live
// pondons (StepThreads::ThreadsFor): the same bits, the same error and the
// same state after an error as the step on one thread. The caller makes the
// threads once and gives them to every step of its runs. side, if given, is
// called once on this thread during the step, before the step writes
// anything of w, in time this thread would otherwise wait for the others;
// it must not change w. What it throws fails the step, w as it was.
void AdvanceStep(WorldState& w, Formula f, StepThreads& threads, SideWork side = {});

// `steps` steps, as the runner makes them: on exactly `threads` threads
// where threads pay (1: the one-thread step), or with threads = 0 on the
// adapting default (StepThreads::DefaultCount()). The threads are made for
// the call and end with it. An ArithmeticError ends the call as it ends
// AdvanceStep, the steps before it kept. StepCount is the caller's.
void AdvanceSteps(WorldState& w, Formula f, std::int64_t steps, int threads = 0);

// The straightforward evaluation, axis by axis through Accel(); the fast
// step must give the same bits. Same error handling as AdvanceStep.
void AdvanceStepReference(WorldState& w, Formula f);

// The first half of a step, evaluated straightforwardly: adds acceleration
// times dt to NewV..NewW and then the new velocity times dt to NewX..NewZ of
// every live slot (y and z from slot 6 on). Writes only the next-step arrays;
// throws ArithmeticError at the first failure (flags, or a non-finite
// acceleration, velocity or position). A faster evaluation that notices any
// failure can restore the next-step arrays and call this to raise the same
// error the straightforward one raises first.
void ComputeNextStepReference(WorldState& w, Formula f);

}  // namespace corvanta
