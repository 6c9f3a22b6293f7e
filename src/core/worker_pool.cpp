#include "core/worker_pool.h"

#include <chrono>

#include "core/spin_barrier.h"

namespace corvanta {

namespace {

constexpr std::uint64_t ThreadsMask = 0xff;
constexpr std::uint64_t OneJob = 0x100;
constexpr int MaxThreads = static_cast<int>(ThreadsMask);

// How long an idle worker spins before it sleeps. The programs give steps
// back to back, or with a drawing in between, well within this; a worker
// woken from sleep takes tens of microseconds to start. Not much longer, so
// that idle workers leave the cores to others soon.
constexpr auto SpinBeforeSleep = std::chrono::microseconds(200);

int ThreadsOf(std::uint64_t word) { return static_cast<int>(word & ThreadsMask); }

}  // namespace

WorkerPool::WorkerPool(int size) {
  const int workers = (size < 1 ? 1 : size > MaxThreads ? MaxThreads : size) - 1;
  finished_ = std::make_unique<Finished[]>(static_cast<std::size_t>(workers) + 1);
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int t = 1; t <= workers; ++t) workers_.emplace_back([this, t] { Work(t); });
}

WorkerPool::~WorkerPool() {
  const std::uint64_t word = jobWord_.load(std::memory_order_relaxed);
  jobWord_.store((word & ~ThreadsMask) + OneJob, std::memory_order_release);  // 0 threads: stop
  jobWord_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::RunErased(int threads, void* job, Call call) {
  if (threads > Size()) threads = Size();
  if (threads <= 1) {
    call(job, 0);
    return;
  }
  job_ = job;
  call_ = call;
  const std::uint64_t word = (jobWord_.load(std::memory_order_relaxed) & ~ThreadsMask) + OneJob +
                             static_cast<std::uint64_t>(threads);
  jobWord_.store(word, std::memory_order_release);
  jobWord_.notify_all();
  call(job, 0);
  for (int t = 1; t < threads; ++t) {
    const std::atomic<std::uint64_t>& done = finished_[static_cast<std::size_t>(t)].Job;
    SpinUntil([&] { return done.load(std::memory_order_acquire) == word; });
  }
}

std::uint64_t WorkerPool::AwaitJob(std::uint64_t seen) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  for (unsigned tries = 1;; ++tries) {
    const std::uint64_t word = jobWord_.load(std::memory_order_acquire);
    if (word != seen) return word;
    if (tries % 256 == 0 && Clock::now() - start > SpinBeforeSleep) break;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (;;) {
    jobWord_.wait(seen, std::memory_order_acquire);
    const std::uint64_t word = jobWord_.load(std::memory_order_acquire);
    if (word != seen) return word;
  }
}

void WorkerPool::Work(int thread) {
  std::uint64_t seen = 0;
  for (;;) {
    seen = AwaitJob(seen);
    const int threads = ThreadsOf(seen);
    if (threads == 0) return;
    if (thread >= threads) continue;
    call_(job_, thread);
    finished_[static_cast<std::size_t>(thread)].Job.store(seen, std::memory_order_release);
  }
}

}  // namespace corvanta
