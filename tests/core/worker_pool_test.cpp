// The threads that steps share: every job runs once on each of the threads
// asked for and on no other, job after job, with the caller as thread 0; the
// barrier holds every party until all have arrived; the pool's choice of
// threads follows the live pondons and the formula.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "core/slot_array.h"
#include "core/spin_barrier.h"
#include "core/step_threads.h"
#include "core/worker_pool.h"

namespace corvanta {
namespace {

// Many jobs in a row on varying numbers of threads: each call is counted by
// the thread that makes it, so a call missing, doubled, on a thread not
// asked for, or one whose writes the caller cannot see after Run shows.
TEST(WorkerPool, EachJobRunsOnceOnEachThreadAskedFor) {
  constexpr int Size = 6;
  WorkerPool pool(Size);
  ASSERT_EQ(pool.Size(), Size);
  const std::thread::id caller = std::this_thread::get_id();
  for (int job = 0; job < 3000; ++job) {
    const int threads = 1 + (job * 7) % Size;  // 1..6 in a shuffled order
    std::array<int, Size> calls{};
    std::array<std::thread::id, Size> ranOn{};
    auto work = [&](int t) {
      ++calls[static_cast<std::size_t>(t)];
      ranOn[static_cast<std::size_t>(t)] = std::this_thread::get_id();
    };
    pool.Run(threads, work);
    for (int t = 0; t < Size; ++t) {
      ASSERT_EQ(calls[static_cast<std::size_t>(t)], t < threads ? 1 : 0)
          << "thread " << t << " of " << threads << ", job " << job;
    }
    ASSERT_EQ(ranOn[0], caller);
    for (int t = 1; t < threads; ++t) ASSERT_NE(ranOn[static_cast<std::size_t>(t)], caller);
  }
}

// Workers that have gone to sleep between jobs wake for the next one.
TEST(WorkerPool, WorkersWakeAfterSleeping) {
  WorkerPool pool(3);
  for (int job = 0; job < 3; ++job) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::atomic<int> calls{0};
    auto work = [&](int) { calls.fetch_add(1); };
    pool.Run(3, work);
    EXPECT_EQ(calls.load(), 3);
  }
}

// A pool of one runs the job on the caller alone, and a pool asked for
// more threads than it has uses all it has.
TEST(WorkerPool, OneThreadAndTooManyAskedFor) {
  WorkerPool one(1);
  std::atomic<int> calls{0};
  auto work = [&](int) { calls.fetch_add(1); };
  one.Run(4, work);
  EXPECT_EQ(calls.load(), 1);
  WorkerPool two(2);
  calls = 0;
  two.Run(5, work);
  EXPECT_EQ(calls.load(), 2);
}

// In each round every party writes its own cell, then, past the barrier,
// reads every other party's: a party let through early reads a stale cell.
TEST(SpinBarrier, NoPartyPassesBeforeAllHaveArrived) {
  constexpr int Parties = 5;
  constexpr int Rounds = 2000;
  SpinBarrier barrier(Parties);
  std::array<int, Parties> cell{};
  std::array<int, Parties> stale{};
  WorkerPool pool(Parties);
  auto work = [&](int t) {
    for (int round = 1; round <= Rounds; ++round) {
      cell[static_cast<std::size_t>(t)] = round;
      barrier.ArriveAndWait(t);
      for (int other = 0; other < Parties; ++other)
        if (cell[static_cast<std::size_t>(other)] != round) ++stale[static_cast<std::size_t>(t)];
      barrier.ArriveAndWait(t);  // nobody writes the next round before all have read
    }
  };
  pool.Run(Parties, work);
  for (int t = 0; t < Parties; ++t) EXPECT_EQ(stale[static_cast<std::size_t>(t)], 0) << t;
}

TEST(StepThreads, OneThreadBelowTheThresholdAllAtAndAboveUnlessFixed) {
  StepThreads threads(4);
  StepThreads fixed(4);
  fixed.UseThreads(3);
  for (Formula f : AllFormulas) {
    SCOPED_TRACE(FormulaName(f));
    const int threshold = StepThreads::Threshold(f, 4);
    for (int live = 0; live <= MaxPondons; ++live) {
      EXPECT_EQ(threads.ThreadsFor(live, f), live < threshold ? 1 : 4) << live;
      EXPECT_EQ(fixed.ThreadsFor(live, f), 3) << live;
    }
  }
  fixed.UseThreads(0);
  EXPECT_EQ(fixed.ThreadsFor(MaxPondons, Formula::E), 4);
  EXPECT_EQ(StepThreads(1).ThreadsFor(MaxPondons, Formula::SE), 1);
  EXPECT_GT(StepThreads::Threshold(Formula::Zero, 8), MaxPondons);
  // Fewer threads save less, so they start paying later; the sine formulas,
  // with more work per pair, sooner than E and P.
  for (Formula f : {Formula::E, Formula::P, Formula::SE, Formula::SP}) {
    EXPECT_GT(StepThreads::Threshold(f, 2), StepThreads::Threshold(f, 8)) << FormulaName(f);
    EXPECT_LE(StepThreads::Threshold(f, 8), MaxPondons) << FormulaName(f);
  }
  EXPECT_LT(StepThreads::Threshold(Formula::SE, 8), StepThreads::Threshold(Formula::E, 8));
  EXPECT_GE(StepThreads::DefaultCount(), 1);
  EXPECT_LE(StepThreads::DefaultCount(), 8);
}

}  // namespace
}  // namespace corvanta
