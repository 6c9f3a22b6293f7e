#include "core/worker_pool.h"

#include <chrono>

#include "core/spin_barrier.h"

namespace corvanta {

namespace {

// Tells a worker to stop.
constexpr std::uint64_t Stop = ~std::uint64_t{0};

// How long an idle worker spins before it sleeps. The programs give steps
// back to back, or with a drawing in between, well within this; a worker
// woken from sleep takes tens of microseconds to start. Not much longer, so
// that idle workers leave the cores to others soon.
constexpr auto SpinBeforeSleep = std::chrono::microseconds(200);

}  // namespace

WorkerPool::WorkerPool(int size) {
  const int workers = (size < 1 ? 1 : size) - 1;
  mailboxes_ = std::make_unique<Mailbox[]>(static_cast<std::size_t>(workers) + 1);
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int t = 1; t <= workers; ++t) workers_.emplace_back([this, t] { Work(t); });
}

WorkerPool::~WorkerPool() {
  for (int t = 1; t < Size(); ++t) Give(mailboxes_[static_cast<std::size_t>(t)], Stop);
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::Give(Mailbox& mail, std::uint64_t job) {
  // Both this store and the worker's of Sleeping are sequentially
  // consistent, so that either the worker sees the job before it sleeps or
  // this sees it sleeping; the lock makes sure a sleeping worker is waiting.
  mail.Job.store(job, std::memory_order_seq_cst);
  if (mail.Sleeping.load(std::memory_order_seq_cst)) {
    { const std::lock_guard<std::mutex> held(mail.Lock); }
    mail.Wake.notify_one();
  }
}

void WorkerPool::RunErased(int threads, void* job, Call call) {
  if (threads > Size()) threads = Size();
  if (threads <= 1) {
    call(job, 0);
    return;
  }
  job_ = job;
  call_ = call;
  const std::uint64_t number = ++jobs_;
  for (int t = 1; t < threads; ++t) Give(mailboxes_[static_cast<std::size_t>(t)], number);
  call(job, 0);
  for (int t = 1; t < threads; ++t) {
    const std::atomic<std::uint64_t>& done = mailboxes_[static_cast<std::size_t>(t)].Done;
    SpinUntil([&] { return done.load(std::memory_order_acquire) == number; });
  }
}

std::uint64_t WorkerPool::AwaitJob(Mailbox& mail, std::uint64_t seen) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  for (unsigned tries = 1;; ++tries) {
    const std::uint64_t number = mail.Job.load(std::memory_order_acquire);
    if (number != seen) return number;
    if (tries % 256 == 0 && Clock::now() - start > SpinBeforeSleep) break;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::unique_lock<std::mutex> held(mail.Lock);
  mail.Sleeping.store(true, std::memory_order_seq_cst);
  std::uint64_t number;
  while ((number = mail.Job.load(std::memory_order_seq_cst)) == seen) mail.Wake.wait(held);
  mail.Sleeping.store(false, std::memory_order_relaxed);
  return number;
}

void WorkerPool::Work(int thread) {
  Mailbox& mine = mailboxes_[static_cast<std::size_t>(thread)];
  std::uint64_t seen = 0;
  for (;;) {
    seen = AwaitJob(mine, seen);
    if (seen == Stop) return;
    call_(job_, thread);
    mine.Done.store(seen, std::memory_order_release);
  }
}

}  // namespace corvanta
