#pragma once
// A small piece of work handed to a job for its caller to do once, in time
// the caller would otherwise spend waiting for the job's other threads (see
// WorkerPool::Run): the window measures the world there while a step runs.

namespace corvanta {

// Refers to a callable, which must outlive every use; an empty one does
// nothing.
class SideWork {
 public:
  SideWork() = default;
  template <typename F>
  explicit SideWork(F& f)
      : data_(const_cast<void*>(static_cast<const void*>(&f))), call_([](void* d) { (*static_cast<F*>(d))(); }) {}
  template <typename F>
  explicit SideWork(const F&&) = delete;  // a temporary would not outlive its use
  explicit operator bool() const { return call_ != nullptr; }
  void operator()() const {
    if (call_ != nullptr) call_(data_);
  }

 private:
  void* data_ = nullptr;
  void (*call_)(void*) = nullptr;
};

}  // namespace corvanta
