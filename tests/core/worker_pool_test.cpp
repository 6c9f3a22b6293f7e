// The threads that steps share: every unit of a job runs once, a phase's
// units only after the phase before is done, whoever runs them, and a caller
// whose workers do not come does the job alone; the waits wake; the pool's
// choice of threads follows the live pondons, the formula, the machine's
// CPUs and how the steps go. Every test that waits between threads runs
// under a deadline of a few seconds, so that a lost wake-up fails here.

#include <gtest/gtest.h>

#include <sched.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/slot_array.h"
#include "core/step_threads.h"
#include "core/wait_word.h"
#include "core/worker_pool.h"
#include "support/within_seconds.h"

namespace corvanta {
namespace {

constexpr int Deadline = 20;  // seconds, even under ThreadSanitizer

// Many jobs in a row on varying numbers of threads and phases: each unit
// counts its calls and notes how many units of the phase before were done
// when it started; a unit missing, doubled, started early, or whose writes
// the caller cannot see after Run shows.
TEST(WorkerPool, EveryUnitOnceAndEachPhaseAfterTheOneBefore) {
  test::WithinSeconds(Deadline, [] {
    constexpr int Size = 6;
    WorkerPool pool(Size);
    ASSERT_EQ(pool.Size(), Size);
    for (int job = 0; job < 3000; ++job) {
      const int threads = 1 + (job * 7) % Size;  // 1..6 in a shuffled order
      WorkerPool::Phases phases;
      phases.Count = 1 + job % 3;
      for (int k = 0, end = 0; k < phases.Count; ++k) phases.End[k] = end += (job * 13 + k * 5) % 17;
      std::vector<int> calls(static_cast<std::size_t>(phases.Units()), 0);
      std::vector<int> phaseOf(calls.size());
      std::vector<int> doneBefore(calls.size(), -1);
      std::array<std::atomic<int>, WorkerPool::MaxPhases> done{};
      for (int k = 0, u = 0; k < phases.Count; ++k)
        for (; u < phases.End[k]; ++u) phaseOf[static_cast<std::size_t>(u)] = k;
      auto work = [&](int unit, int t) {
        ASSERT_LT(t, threads);
        const int k = phaseOf[static_cast<std::size_t>(unit)];
        doneBefore[static_cast<std::size_t>(unit)] = k == 0 ? 0 : done[static_cast<std::size_t>(k - 1)].load();
        ++calls[static_cast<std::size_t>(unit)];
        done[static_cast<std::size_t>(k)].fetch_add(1);
      };
      pool.Run(threads, phases, work);
      for (int u = 0; u < phases.Units(); ++u) {
        const int k = phaseOf[static_cast<std::size_t>(u)];
        ASSERT_EQ(calls[static_cast<std::size_t>(u)], 1) << "unit " << u << ", job " << job;
        if (k > 0) {
          ASSERT_EQ(doneBefore[static_cast<std::size_t>(u)], phases.End[k - 1] - (k > 1 ? phases.End[k - 2] : 0))
              << "unit " << u << " of phase " << k << " started early, job " << job;
        }
      }
    }
  }, "EveryUnitOnceAndEachPhaseAfterTheOneBefore");
}

// Workers that have gone to sleep between jobs wake for the next one, and
// take part in it.
TEST(WorkerPool, WorkersWakeAfterSleeping) {
  test::WithinSeconds(Deadline, [] {
    WorkerPool pool(3);
    for (int job = 0; job < 3; ++job) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::array<std::atomic<int>, 3> byThread{};
      std::atomic<int> started{0};
      WorkerPool::Phases phases;
      phases.End[0] = 3;
      // Each unit holds on until three have started: only three threads at
      // once get through.
      auto work = [&](int, int t) {
        started.fetch_add(1);
        while (started.load() < 3) std::this_thread::yield();
        byThread[static_cast<std::size_t>(t)].fetch_add(1);
      };
      pool.Run(3, phases, work);
      for (int t = 0; t < 3; ++t) EXPECT_EQ(byThread[static_cast<std::size_t>(t)].load(), 1) << t;
    }
  }, "WorkersWakeAfterSleeping");
}

// Work is claimed, not dealt out: while the workers are held up inside their
// first unit (as a worker the machine does not run is), the caller does
// every other unit, and the job still ends once all are done.
TEST(WorkerPool, TheCallerDoesWhatTheWorkersDoNotGetTo) {
  test::WithinSeconds(Deadline, [] {
    constexpr int Threads = 4, Units = 60;
    WorkerPool pool(Threads);
    for (int job = 0; job < 50; ++job) {
      std::atomic<int> byCaller{0};
      std::vector<int> calls(Units, 0);
      WorkerPool::Phases phases;
      phases.Count = 2;
      phases.End[0] = Units - 1;
      phases.End[1] = Units;
      auto work = [&](int unit, int t) {
        ++calls[static_cast<std::size_t>(unit)];
        if (t == 0) {
          byCaller.fetch_add(1);
        } else {
          while (byCaller.load() < Units - Threads) std::this_thread::yield();
        }
      };
      pool.Run(Threads, phases, work);
      for (int u = 0; u < Units; ++u) ASSERT_EQ(calls[static_cast<std::size_t>(u)], 1) << u;
      EXPECT_GE(byCaller.load(), Units - Threads);
      EXPECT_EQ(pool.LastOutcome().UnitsByCaller, byCaller.load());
      EXPECT_EQ(pool.LastOutcome().Units, Units);
    }
  }, "TheCallerDoesWhatTheWorkersDoNotGetTo");
}

// A pool of one runs every unit on the caller, a pool asked for more
// threads than it has uses those it has, and a job of no units ends.
TEST(WorkerPool, OneThreadTooManyAskedForAndNoUnits) {
  test::WithinSeconds(Deadline, [] {
    WorkerPool::Phases phases;
    phases.End[0] = 5;
    std::atomic<int> calls{0};
    std::atomic<int> highest{0};
    auto work = [&](int, int t) {
      calls.fetch_add(1);
      int h = highest.load();
      while (t > h && !highest.compare_exchange_weak(h, t)) {
      }
    };
    WorkerPool one(1);
    one.Run(4, phases, work);
    EXPECT_EQ(calls.load(), 5);
    EXPECT_EQ(highest.load(), 0);
    WorkerPool two(2);
    calls = 0;
    two.Run(5, phases, work);
    EXPECT_EQ(calls.load(), 5);
    EXPECT_LE(highest.load(), 1);
    WorkerPool::Phases none;
    none.Count = 2;
    two.Run(2, none, work);
    EXPECT_EQ(calls.load(), 5);
  }, "OneThreadTooManyAskedForAndNoUnits");
}

// The caller's side work runs once a job, on the caller, while the others
// still work: the workers' first units wait for it (a side work done only
// after the job would leave them waiting in vain). A side work that throws
// lets the job finish, every unit once, then its exception leaves Run, and
// the pool runs the next job. On one thread it comes before the units.
TEST(WorkerPool, SideWorkOnceOnTheCallerWhileTheOthersWork) {
  test::WithinSeconds(Deadline, [] {
    constexpr int Size = 5;
    WorkerPool pool(Size);
    const std::thread::id caller = std::this_thread::get_id();
    for (int job = 0; job < 300; ++job) {
      const int threads = 1 + job % Size;
      WorkerPool::Phases phases;
      phases.Count = 1 + job % 2;
      phases.End[0] = 3 * threads;
      phases.End[1] = phases.End[0] + threads;
      const bool throwing = job % 7 == 3;
      std::vector<int> calls(static_cast<std::size_t>(phases.Units()), 0);
      std::atomic<bool> sideDone{false}, waitedInVain{false}, unitBeforeSide{false};
      int sideCalls = 0;
      std::thread::id sideThread;
      auto work = [&](int unit, int t) {
        ++calls[static_cast<std::size_t>(unit)];
        if (threads == 1 && !sideDone.load()) unitBeforeSide = true;
        if (t == 0 || unit >= phases.End[0]) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!sideDone.load()) {
          if (std::chrono::steady_clock::now() > until) {
            waitedInVain = true;
            return;
          }
          std::this_thread::yield();
        }
      };
      auto side = [&] {
        ++sideCalls;
        sideThread = std::this_thread::get_id();
        sideDone = true;
        if (throwing) throw std::runtime_error("side");
      };
      bool thrown = false;
      try {
        pool.Run(threads, phases, work, SideWork(side));
      } catch (const std::runtime_error&) {
        thrown = true;
      }
      SCOPED_TRACE("job " + std::to_string(job));
      ASSERT_EQ(sideCalls, 1);
      EXPECT_EQ(sideThread, caller);
      EXPECT_EQ(thrown, throwing);
      EXPECT_FALSE(waitedInVain.load()) << "the side work waited for the job to end";
      EXPECT_FALSE(unitBeforeSide.load()) << "on one thread a unit ran before the side work";
      for (int u = 0; u < phases.Units(); ++u) ASSERT_EQ(calls[static_cast<std::size_t>(u)], 1) << u;
    }
  }, "SideWorkOnceOnTheCallerWhileTheOthersWork");
}

// The side work comes first: while the caller does it, the workers do the
// phase's units, the caller's own run among them, so a long side work holds
// the job up only by what the others cannot take over.
TEST(WorkerPool, TheOthersTakeTheCallersUnitsDuringTheSideWork) {
  test::WithinSeconds(Deadline, [] {
    constexpr int Size = 4;
    WorkerPool pool(Size);
    for (int job = 0; job < 60; ++job) {
      const int threads = 2 + job % (Size - 1);
      WorkerPool::Phases phases;
      phases.Count = 1 + job % 2;
      phases.End[0] = 4 * threads;
      phases.End[1] = phases.End[0] + 2 * threads;
      std::vector<std::atomic<int>> calls(static_cast<std::size_t>(phases.Units()));
      std::atomic<int> firstPhaseDone{0}, byCallerBeforeSideEnd{0};
      std::atomic<bool> sideEnded{false};
      auto work = [&](int unit, int t) {
        if (t == 0 && !sideEnded.load()) ++byCallerBeforeSideEnd;
        ++calls[static_cast<std::size_t>(unit)];
        if (unit < phases.End[0]) ++firstPhaseDone;
      };
      bool allTakenOver = false;
      auto side = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (firstPhaseDone.load() < phases.End[0] && std::chrono::steady_clock::now() < until)
          std::this_thread::yield();
        allTakenOver = firstPhaseDone.load() == phases.End[0];
        sideEnded = true;
      };
      pool.Run(threads, phases, work, SideWork(side));
      SCOPED_TRACE("job " + std::to_string(job) + " on " + std::to_string(threads) + " threads");
      EXPECT_TRUE(allTakenOver) << "the first phase waited for the caller's side work";
      EXPECT_EQ(byCallerBeforeSideEnd.load(), 0) << "the caller did units before its side work";
      for (int u = 0; u < phases.Units(); ++u) ASSERT_EQ(calls[static_cast<std::size_t>(u)].load(), 1) << u;
    }
  }, "TheOthersTakeTheCallersUnitsDuringTheSideWork");
}

// A waiter asleep on a word wakes when it changes, each time; one that
// comes after the change does not sleep at all.
TEST(WaitWord, SleepersWakeOnEveryChange) {
  test::WithinSeconds(Deadline, [] {
    WaitWord word;
    std::atomic<int> seen{0};
    std::thread waiter([&] {
      for (std::uint32_t round = 1; round <= 200; ++round) {
        word.WaitUntil([round](std::uint32_t v) { return v >= round; }, std::chrono::microseconds(round % 2 == 0 ? 0 : 5));
        seen.store(static_cast<int>(round));
      }
    });
    for (std::uint32_t round = 1; round <= 200; ++round) {
      if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (round % 2 == 0) {
        word.Store(round);
      } else {
        word.Add(1);
      }
      while (seen.load() < static_cast<int>(round)) std::this_thread::yield();
    }
    waiter.join();
    EXPECT_EQ(word.Load(), 200u);
  }, "SleepersWakeOnEveryChange");
}

TEST(StepThreads, OneThreadBelowTheThresholdAllAtAndAboveUnlessFixed) {
  StepThreads threads(4, false);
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
}

// The CPUs a process may use: its affinity mask, as a thread pinned to two
// CPUs sees; the cgroup quota's CPUs rounded up, or none for no limit.
TEST(StepThreads, CountFromTheCpusTheProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_LE(StepThreads::AvailableCpus(), CPU_COUNT(&all));
  EXPECT_GE(StepThreads::AvailableCpus(), 1);
  EXPECT_EQ(StepThreads::DefaultCount(), std::min(2 * StepThreads::AvailableCpus(), StepThreads::MaxDefault));
  if (CPU_COUNT(&all) >= 2) {
    int onTwo = 0;
    std::thread pinned([&] {
      cpu_set_t two;
      CPU_ZERO(&two);
      for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
        if (CPU_ISSET(c, &all)) CPU_SET(c, &two), ++n;
      if (sched_setaffinity(0, sizeof two, &two) == 0) onTwo = StepThreads::AvailableCpus();
    });
    pinned.join();
    EXPECT_EQ(onTwo, 2);
  }
  const struct {
    const char* Line;
    int Cpus;
  } quotas[] = {{"max 100000", 0},       {"200000 100000", 2}, {"150000 100000\n", 2},
                {"50000 100000", 1},     {"100000 100000", 1}, {"", 0},
                {"garbage", 0},          {"-5 100000", 0},     {"100000 0", 0},
                {"1200000 100000", 12}};
  for (const auto& q : quotas) EXPECT_EQ(StepThreads::CpusOfQuota(q.Line), q.Cpus) << q.Line;
}

}  // namespace
}  // namespace corvanta
