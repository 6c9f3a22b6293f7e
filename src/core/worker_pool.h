#pragma once
// Threads made once that run one job at a time. A job is a number of units
// in phases; the caller and up to threads - 1 workers claim the units one by
// one in ascending order, whoever is running, and a unit of a phase starts
// only once every unit of the phase before is done. So a worker that the
// machine has not scheduled holds nothing up but the one unit it claimed, and
// the caller can do a whole job alone. Whoever waits (for a job, or for the
// end of a phase) spins only briefly, then sleeps until woken. Running a job
// allocates nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/wait_word.h"

namespace corvanta {

class WorkerPool {
 public:
  static constexpr int MaxPhases = 4;
  static constexpr int MaxUnits = 0xffff;

  // The units of a job: phase k holds units End[k - 1] .. End[k] - 1
  // (from 0 for k = 0); End is ascending, Count in 1..MaxPhases, and there
  // are at most MaxUnits units.
  struct Phases {
    int Count = 1;
    int End[MaxPhases] = {};
    int Units() const { return End[Count - 1]; }
  };

  // What the caller saw of the last job it ran on more than one thread.
  struct Outcome {
    int Units = 0;          // units of the job
    int UnitsByCaller = 0;  // of them, done by the caller
    std::int64_t WaitedNanoseconds = 0;  // the caller's time asleep or spinning on others
  };

  // size threads in all, the caller's included: size - 1 workers are started
  // here (none for a size of 1). size is at least 1.
  explicit WorkerPool(int size);
  // Stops and joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Size() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls job(unit, thread) once for every unit of `phases`, thread 0 being
  // the caller and 1 .. threads - 1 the workers offered the job (threads is
  // at most Size()), and returns once every call has returned; what the
  // calls wrote is then visible to the caller. Which thread does which unit
  // is not fixed. The job must not throw. One job at a time: Run is not
  // re-entrant.
  template <typename Job>
  void Run(int threads, const Phases& phases, Job& job) {
    RunErased(threads, phases, &job, [](void* j, int unit, int t) { (*static_cast<Job*>(j))(unit, t); });
  }

  const Outcome& LastOutcome() const { return outcome_; }

 private:
  using Call = void (*)(void*, int, int);

  // A worker's word: the number of the last job offered to it, in a cache
  // line of its own.
  struct alignas(64) Mailbox {
    WaitWord Job;
  };

  void RunErased(int threads, const Phases& phases, void* job, Call call);
  void Work(int thread);
  // Claims and does units of job `number` until none is left; returns how
  // many this thread did.
  int Help(std::uint32_t number, int thread);
  // Waits until every unit of phase k of the job in hand is done.
  void AwaitPhase(int k);

  // The job in hand; written by the caller only while no unit of a job is
  // claimed and not done.
  void* job_ = nullptr;
  Call call_ = nullptr;
  Phases phases_;
  std::uint32_t jobs_ = 0;  // jobs given so far
  Outcome outcome_;

  // The job's number in the upper 32 bits, its units in the next 16 and the
  // next unit to claim in the lowest 16.
  alignas(64) std::atomic<std::uint64_t> claim_{0};
  static std::uint32_t ClaimJob(std::uint64_t c) { return static_cast<std::uint32_t>(c >> 32); }
  static int ClaimUnits(std::uint64_t c) { return static_cast<int>((c >> 16) & 0xffff); }
  static int ClaimNext(std::uint64_t c) { return static_cast<int>(c & 0xffff); }
  // Units of each phase done.
  struct alignas(64) PhaseDone {
    WaitWord Done;
  };
  PhaseDone done_[MaxPhases];

  std::unique_ptr<Mailbox[]> mailboxes_;  // one per thread; 0 (the caller's) unused
  std::vector<std::thread> workers_;
};

}  // namespace corvanta
