#pragma once
// Threads made once that run one job at a time: the caller and up to
// Size() - 1 workers each call the job with their own thread number. Between
// jobs a worker spins for a while, so that jobs given back to back start at
// once, and then sleeps until the next job. Running a job allocates nothing.

#include <atomic>
#include <cstdint>
#include <memory>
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
  // the others on workers, and returns once every call has returned; what
  // the calls wrote is then visible to the caller. threads is in 1..Size().
  // The job must not throw. One job at a time: Run is not re-entrant.
  template <typename Job>
  void Run(int threads, Job& job) {
    RunErased(threads, &job, [](void* j, int t) { (*static_cast<Job*>(j))(t); });
  }

 private:
  using Call = void (*)(void*, int);

  void RunErased(int threads, void* job, Call call);
  void Work(int thread);
  // The next job's word once it differs from seen: spins, then sleeps.
  std::uint64_t AwaitJob(std::uint64_t seen);

  // Each worker's word of the last job it finished, in a cache line of its
  // own: the caller gathers them without the workers queuing for one line.
  struct alignas(64) Finished {
    std::atomic<std::uint64_t> Job{0};
  };

  // The job in hand; written by the caller only while no worker runs one.
  void* job_ = nullptr;
  Call call_ = nullptr;
  // One word per job: a count that grows by one per job, times 256, plus the
  // job's number of threads (0 tells the workers to stop). One word, so that
  // a worker always reads a job's count and its threads together.
  alignas(64) std::atomic<std::uint64_t> jobWord_{0};
  std::unique_ptr<Finished[]> finished_;  // one per thread; 0 (the caller's) unused
  std::vector<std::thread> workers_;
};

}  // namespace corvanta
