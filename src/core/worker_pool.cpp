#include "core/worker_pool.h"

#include <chrono>

namespace corvanta {

namespace {

// Tells a worker to stop.
constexpr std::uint32_t Stop = ~std::uint32_t{0};

// How long an idle worker spins for the next job before it sleeps, in pause
// hints (about 40 ns each on the development machine): the programs give
// steps back to back, well within this, and a worker woken from sleep takes
// tens of microseconds to start. Not much longer, so that idle workers leave
// the cores to others soon.
constexpr unsigned SpinsForNextJob = 1500;

// How long a thread spins for the end of a phase before it sleeps: about a
// unit's time when every thread runs. A longer wait means a thread holding a
// unit is not running, and the core is better given up.
constexpr unsigned SpinsForPhase = 200;

}  // namespace

WorkerPool::WorkerPool(int size) {
  const int workers = (size < 1 ? 1 : size) - 1;
  mailboxes_ = std::make_unique<Mailbox[]>(static_cast<std::size_t>(workers) + 1);
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int t = 1; t <= workers; ++t) workers_.emplace_back([this, t] { Work(t); });
}

WorkerPool::~WorkerPool() {
  for (int t = 1; t < Size(); ++t) mailboxes_[static_cast<std::size_t>(t)].Job.Store(Stop);
  for (std::thread& t : workers_) t.join();
}

int WorkerPool::Help(std::uint32_t number, int thread) {
  int done = 0;
  std::uint64_t c = claim_.load(std::memory_order_acquire);
  for (;;) {
    // A unit is claimed only while the job is this one: a worker that comes
    // after the job's end leaves the next job's units alone. Until it holds
    // a unit it reads nothing of the job but this word.
    if (ClaimJob(c) != number) return done;
    const int unit = ClaimNext(c);
    if (unit >= ClaimUnits(c)) return done;
    if (!claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire))
      continue;
    int k = 0;
    while (unit >= phases_.End[k]) ++k;
    if (k > 0) AwaitPhase(k - 1);
    call_(job_, unit, thread);
    ++done;
    // Read before the unit is counted done: then the job may end at once.
    const bool last = unit + 1 >= ClaimUnits(c);
    done_[k].Done.Add(1);
    if (last) return done;
    c = claim_.load(std::memory_order_acquire);
  }
}

void WorkerPool::AwaitPhase(int k) {
  const std::uint32_t units = static_cast<std::uint32_t>(phases_.End[k] - (k > 0 ? phases_.End[k - 1] : 0));
  done_[k].Done.WaitUntil([units](std::uint32_t v) { return v >= units; }, SpinsForPhase);
}

void WorkerPool::RunErased(int threads, const Phases& phases, void* job, Call call) {
  if (threads > Size()) threads = Size();
  if (threads <= 1) {
    for (int unit = 0; unit < phases.Units(); ++unit) call(job, unit, 0);
    return;
  }
  job_ = job;
  call_ = call;
  phases_ = phases;
  for (int k = 0; k < phases.Count; ++k) done_[k].Done.Reset(0);
  if (++jobs_ == Stop) jobs_ = 1;
  const std::uint32_t number = jobs_;
  claim_.store(std::uint64_t{number} << 32 | std::uint64_t(phases.Units()) << 16, std::memory_order_release);
  // Offered to each worker; a sleeping worker t is woken by worker t / 2
  // (worker 1 by the caller), so the caller makes one wake at most.
  for (int t = 2; t < threads; ++t) mailboxes_[static_cast<std::size_t>(t)].Job.Reset(number);
  mailboxes_[1].Job.Store(number);

  outcome_.Units = phases.Units();
  outcome_.UnitsByCaller = Help(number, 0);
  const int last = phases.Count - 1;
  const std::uint32_t lastUnits = static_cast<std::uint32_t>(phases.End[last] - (last > 0 ? phases.End[last - 1] : 0));
  if (done_[last].Done.Load() >= lastUnits) {
    outcome_.WaitedNanoseconds = 0;
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  AwaitPhase(last);
  outcome_.WaitedNanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

void WorkerPool::Work(int thread) {
  Mailbox& mine = mailboxes_[static_cast<std::size_t>(thread)];
  std::uint32_t seen = 0;
  for (;;) {
    seen = mine.Job.WaitUntil([seen](std::uint32_t v) { return v != seen; }, SpinsForNextJob);
    if (seen == Stop) return;
    for (int next : {2 * thread, 2 * thread + 1}) {
      if (next >= Size()) break;
      WaitWord& theirs = mailboxes_[static_cast<std::size_t>(next)].Job;
      if (theirs.Load() == seen) theirs.Wake();
    }
    Help(seen, thread);
  }
}

}  // namespace corvanta
