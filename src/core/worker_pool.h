#pragma once
// A fixed set of threads, made once, that runs jobs one at a time.
//
// - A job is a number of units in up to MaxPhases phases. Run calls
//   job(unit, thread) exactly once for each unit and returns when every call
//   has returned, with what the calls wrote visible to the caller.
// - No unit of a phase starts before every unit of the phase before is done.
// - The caller is thread 0 and does units too. Which thread does which unit
//   is not fixed: each thread starts on a run of consecutive units of its
//   own and then claims, one by one, what is left in the others' runs. So a
//   worker the machine does not schedule holds the job up by at most the
//   one unit it claimed, and the caller can finish any job alone.
// - A thread that waits (a worker for a job, anyone for a phase's end)
//   spins briefly, then sleeps until woken. Running a job allocates nothing.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "core/side_work.h"
#include "core/wait_word.h"

namespace corvanta {

class WorkerPool {
 public:
  static constexpr int MaxPhases = 4;
  static constexpr int MaxThreads = 64;
  static constexpr int MaxUnits = 0xffff;  // in one phase

  // The units of a job: phase k holds units End[k - 1] .. End[k] - 1
  // (from 0 for k = 0); End is ascending, Count in 1..MaxPhases, and a
  // phase has at most MaxUnits units.
  struct Phases {
    int Count = 1;
    int End[MaxPhases] = {};
    int Units() const { return End[Count - 1]; }
    int Begin(int k) const { return k == 0 ? 0 : End[k - 1]; }
  };

  // What the caller saw of the last job it ran on more than one thread.
  struct Outcome {
    int Units = 0;          // units of the job
    int UnitsByCaller = 0;  // of them, done by the caller
    std::int64_t WaitedNanoseconds = 0;  // the caller's time spent waiting for the others' last units
  };

  // size threads in all, the caller's included: size - 1 workers are started
  // here (none for a size of 1). size is in 1..MaxThreads.
  explicit WorkerPool(int size);
  // Stops and joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Size() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls job(unit, thread) once for every unit of `phases`, thread 0 being
  // the caller and 1 .. threads - 1 the workers offered the job (threads is
  // at most Size()), and returns once every call has returned; what the
  // calls wrote is then visible to the caller. Each phase's units are dealt
  // out in consecutive runs, the t-th run to thread t, and a thread that has
  // done its own run takes the units left in the others'; so which thread
  // does which unit is not fixed. The job must not throw. One job at a
  // time: Run is not re-entrant.
  //
  // side, if given, is called exactly once on the caller's thread during the
  // job: first, once the workers are offered the job and before the caller
  // claims a unit, so that the others take the caller's units while it does
  // the side work (a side work longer than the caller's wait at a phase's
  // end would hold the job up by the difference). It must
  // not write what the job's units read or write. What it throws leaves Run
  // once the job has ended (on one thread it comes before the units).
  template <typename Job>
  void Run(int threads, const Phases& phases, Job& job, SideWork side = {}) {
    RunErased(threads, phases, &job, [](void* j, int unit, int t) { (*static_cast<Job*>(j))(unit, t); }, side);
  }

  const Outcome& LastOutcome() const { return outcome_; }

 private:
  using Call = void (*)(void*, int, int);

  // A worker's word: the number of the last job offered to it.
  struct alignas(64) Mailbox {
    WaitWord Job;
  };

  // One thread's run of a phase's units, in a cache line of its own, so that
  // a thread doing its own units touches no other thread's line. The claim
  // word holds the job's number in its upper 32 bits, the run's first unit
  // not yet claimed in the next 16 and its end in the lowest 16; Done counts
  // the run's units done.
  struct alignas(64) UnitRun {
    std::atomic<std::uint64_t> Claim{0};
    std::atomic<std::uint32_t> Done{0};
    std::uint32_t Units = 0;  // the run's units; written with Claim, by the caller
  };

  // Units done, and runs finished, of each phase.
  struct alignas(64) PhaseDone {
    WaitWord Runs;
  };

  void RunErased(int threads, const Phases& phases, void* job, Call call, SideWork side);
  // The caller's side work, if it is still to do; what it throws is kept.
  void DoSideWork();
  void Work(int thread);
  // Claims and does units of job `number` until none is left; returns how
  // many this thread did.
  int ClaimAndRunUnits(std::uint32_t number, int thread);
  // Claims the next unit of run r of phase k for job `number`, or -1.
  int Claim(std::uint32_t number, int k, int r);
  void Finish(int k, int r);
  // Waits until every run of phase k of the job in hand is finished.
  void AwaitPhase(int k);

  // The job in hand; written by the caller only while no unit of a job is
  // claimed and not done.
  void* job_ = nullptr;
  Call call_ = nullptr;
  Phases phases_;
  int threads_ = 1;
  SideWork side_;              // the caller's, until done
  std::exception_ptr sideError_;
  std::uint32_t jobs_ = 0;  // jobs given so far
  Outcome outcome_;

  std::unique_ptr<UnitRun[]> runs_;        // MaxPhases per thread: phase k's run of thread t at k * Size() + t
  PhaseDone phaseDone_[MaxPhases];
  std::unique_ptr<Mailbox[]> mailboxes_;  // one per thread; 0 (the caller's) unused
  std::vector<std::thread> workers_;
};

}  // namespace corvanta
