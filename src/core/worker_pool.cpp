#include "core/worker_pool.h"

#include <chrono>
#include <utility>

namespace corvanta {

namespace {

// Tells a worker to stop.
constexpr std::uint32_t Stop = ~std::uint32_t{0};

// How long an idle worker spins for the next job before it sleeps: the
// programs give steps back to back, well within this, and a worker woken
// from sleep takes tens of microseconds to start (more on a virtual
// machine). Not much longer, so that idle workers leave the cores to others
// soon.
constexpr std::chrono::microseconds SpinForNextJob(100);

// How long a thread spins for the end of a phase before it sleeps: a few
// units' time when every thread runs (the units of a step take 2 to 20
// microseconds). A longer wait means that a thread holding a unit is not
// running, and the core is better given up; the sleep costs a wake-up of
// some tens of microseconds, at most once per time slice the other thread
// loses.
constexpr std::chrono::microseconds SpinForPhase(50);

constexpr std::uint64_t ClaimWord(std::uint32_t job, int next, int end) {
  return std::uint64_t{job} << 32 | std::uint64_t(next) << 16 | std::uint64_t(end);
}

}  // namespace

WorkerPool::WorkerPool(int size) {
  size = size < 1 ? 1 : size > MaxThreads ? MaxThreads : size;
  runs_ = std::make_unique<UnitRun[]>(static_cast<std::size_t>(MaxPhases * size));
  mailboxes_ = std::make_unique<Mailbox[]>(static_cast<std::size_t>(size));
  workers_.reserve(static_cast<std::size_t>(size - 1));
  for (int t = 1; t < size; ++t) workers_.emplace_back([this, t] { Work(t); });
}

WorkerPool::~WorkerPool() {
  for (int t = 1; t < Size(); ++t) mailboxes_[static_cast<std::size_t>(t)].Job.Store(Stop);
  for (std::thread& t : workers_) t.join();
}

int WorkerPool::Claim(std::uint32_t number, int k, int r) {
  std::atomic<std::uint64_t>& word = runs_[static_cast<std::size_t>(k * Size() + r)].Claim;
  std::uint64_t c = word.load(std::memory_order_acquire);
  for (;;) {
    // A unit is claimed only while the job is this one: a worker that comes
    // after the job's end leaves the next job's units alone. Until it holds
    // a unit it reads nothing of the job but this word.
    if (static_cast<std::uint32_t>(c >> 32) != number) return -1;
    const int next = static_cast<int>((c >> 16) & 0xffff), end = static_cast<int>(c & 0xffff);
    if (next >= end) return -1;
    if (word.compare_exchange_weak(c, c + (std::uint64_t{1} << 16), std::memory_order_acq_rel,
                                   std::memory_order_acquire))
      return next;
  }
}

void WorkerPool::Finish(int k, int r) {
  UnitRun& run = runs_[static_cast<std::size_t>(k * Size() + r)];
  // Read before the unit counts as done: then the job may end at once.
  const std::uint32_t units = run.Units;
  if (run.Done.fetch_add(1, std::memory_order_acq_rel) + 1 == units) phaseDone_[k].Runs.Add(1);
}

void WorkerPool::AwaitPhase(int k) {
  const auto runs = static_cast<std::uint32_t>(threads_);
  phaseDone_[k].Runs.WaitUntil([runs](std::uint32_t v) { return v >= runs; }, SpinForPhase);
}

int WorkerPool::ClaimAndRunUnits(std::uint32_t number, int thread) {
  // Phase by phase: this thread's own run, then what is left in the others'.
  // The runs of threads and phases the job does not have carry an older
  // job's number, so a thread need not know the job to look at them.
  int done = 0;
  for (int k = 0; k < MaxPhases; ++k) {
    for (int i = 0; i < Size(); ++i) {
      const int r = (thread + i) % Size();
      for (int unit; (unit = Claim(number, k, r)) >= 0;) {
        // Holding a unit, the job is alive: its description can be read.
        if (k > 0) AwaitPhase(k - 1);
        call_(job_, unit, thread);
        ++done;
        Finish(k, r);
      }
    }
  }
  return done;
}

void WorkerPool::RunErased(int threads, const Phases& phases, void* job, Call call, SideWork side) {
  if (threads > Size()) threads = Size();
  side_ = side;
  sideError_ = nullptr;
  if (threads <= 1) {
    DoSideWork();
    for (int unit = 0; unit < phases.Units(); ++unit) call(job, unit, 0);
    if (sideError_) std::rethrow_exception(std::exchange(sideError_, nullptr));
    return;
  }
  job_ = job;
  call_ = call;
  phases_ = phases;
  threads_ = threads;
  if (++jobs_ == Stop) jobs_ = 1;
  const std::uint32_t number = jobs_;
  for (int k = 0; k < phases.Count; ++k) {
    phaseDone_[k].Runs.Reset(0);
    const int begin = phases.Begin(k), units = phases.End[k] - begin;
    int empty = 0;
    for (int t = 0; t < threads; ++t) {
      UnitRun& run = runs_[static_cast<std::size_t>(k * Size() + t)];
      const int from = begin + units * t / threads, to = begin + units * (t + 1) / threads;
      run.Units = static_cast<std::uint32_t>(to - from);
      run.Done.store(0, std::memory_order_relaxed);
      run.Claim.store(ClaimWord(number, from, to), std::memory_order_release);
      empty += from == to;
    }
    // Runs without units are finished from the start.
    if (empty > 0) phaseDone_[k].Runs.Reset(static_cast<std::uint32_t>(empty));
  }
  // Offered to each worker; a sleeping worker t is woken by worker t / 2
  // (worker 1 by the caller), so the caller makes one wake at most.
  for (int t = 2; t < threads; ++t) mailboxes_[static_cast<std::size_t>(t)].Job.Reset(number);
  mailboxes_[1].Job.Store(number);
  // Before any unit: while the caller does it, the workers take its units.
  DoSideWork();

  outcome_.Units = phases.Units();
  outcome_.UnitsByCaller = ClaimAndRunUnits(number, 0);
  // Every phase, not just the last: a phase of no units is finished from
  // the start, before the one before it.
  outcome_.WaitedNanoseconds = 0;
  for (int k = 0; k < phases.Count; ++k) {
    if (phaseDone_[k].Runs.Load() >= static_cast<std::uint32_t>(threads)) continue;
    const auto start = std::chrono::steady_clock::now();
    AwaitPhase(k);
    outcome_.WaitedNanoseconds +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  }
  if (sideError_) std::rethrow_exception(std::exchange(sideError_, nullptr));
}

void WorkerPool::DoSideWork() {
  if (!side_) return;
  const SideWork side = std::exchange(side_, SideWork{});
  try {
    side();
  } catch (...) {
    sideError_ = std::current_exception();
  }
}

void WorkerPool::Work(int thread) {
  Mailbox& mine = mailboxes_[static_cast<std::size_t>(thread)];
  std::uint32_t seen = 0;
  for (;;) {
    seen = mine.Job.WaitUntil([seen](std::uint32_t v) { return v != seen; }, SpinForNextJob);
    if (seen == Stop) return;
    for (int next : {2 * thread, 2 * thread + 1}) {
      if (next >= Size()) break;
      WaitWord& theirs = mailboxes_[static_cast<std::size_t>(next)].Job;
      if (theirs.Load() == seen) theirs.Wake();
    }
    ClaimAndRunUnits(seen, thread);
  }
}

}  // namespace corvanta
