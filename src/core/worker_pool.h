#pragma once
// Threads made once that run one job at a time: the caller and up to
// Size() - 1 workers each call the job with their own thread number. Between
// jobs a worker spins for a while, so that jobs given back to back start at
// once, and then sleeps until it is given the next job. Running a job
// allocates nothing, and wakes only the workers it needs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanta {

class WorkerPool {
 public:
  // size threads in all, the caller's included: size - 1 workers are started
  // here (none for a size of 1). size is at least 1.
  explicit WorkerPool(int size);
  // Stops and joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Size() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls job(t) for t = 0 .. threads - 1, t = 0 on the calling thread and
  // the others on workers 1 .. threads - 1, and returns once every call has
  // returned; what the calls wrote is then visible to the caller. threads is
  // in 1..Size(). The job must not throw. One job at a time: Run is not
  // re-entrant.
  template <typename Job>
  void Run(int threads, Job& job) {
    RunErased(threads, &job, [](void* j, int t) { (*static_cast<Job*>(j))(t); });
  }

 private:
  using Call = void (*)(void*, int);

  // Each worker's words, in cache lines of their own: the caller writes the
  // number of the job it gives the worker into Job and the worker the number
  // of the job it finished into Done, so that no line is fought over. A
  // worker that sleeps says so, and only then does the caller wake it.
  struct alignas(64) Mailbox {
    std::atomic<std::uint64_t> Job{0};
    std::atomic<std::uint64_t> Done{0};
    std::atomic<bool> Sleeping{false};
    std::mutex Lock;
    std::condition_variable Wake;
  };

  void RunErased(int threads, void* job, Call call);
  void Work(int thread);
  static void Give(Mailbox& mail, std::uint64_t job);
  // The next job's number in the mailbox once it differs from seen: spins,
  // then sleeps.
  static std::uint64_t AwaitJob(Mailbox& mail, std::uint64_t seen);

  // The job in hand; written by the caller only while no worker runs one.
  void* job_ = nullptr;
  Call call_ = nullptr;
  std::uint64_t jobs_ = 0;                 // jobs given so far
  std::unique_ptr<Mailbox[]> mailboxes_;   // one per thread; 0 (the caller's) unused
  std::vector<std::thread> workers_;
};

}  // namespace corvanta
