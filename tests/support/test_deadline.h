#pragma once
// A deadline for every test of a test program: a test still running after
// it ends the program with the test's name, in seconds rather than at the
// suite's timeout (a lost wake-up between threads shows so). Registered once
// per test program with CORVANTA_TEST_DEADLINE(seconds); the environment's
// CORVANTA_TEST_DEADLINE (seconds) overrides it, for slow builds.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace corvanta::test {

class TestDeadline : public testing::EmptyTestEventListener {
 public:
  explicit TestDeadline(int seconds) : watch_(new Watch) {
    watch_->Seconds = seconds;
    if (const char* s = std::getenv("CORVANTA_TEST_DEADLINE"); s != nullptr && std::atoi(s) > 0)
      watch_->Seconds = std::atoi(s);
    // The watch lives as long as the program: its thread is never joined,
    // so it is never destroyed.
    std::thread([w = watch_] { w->Run(); }).detach();
  }

  void OnTestStart(const testing::TestInfo& info) override {
    const std::lock_guard<std::mutex> held(watch_->Lock);
    watch_->Name = std::string(info.test_suite_name()) + "." + info.name();
    watch_->Due = std::chrono::steady_clock::now() + std::chrono::seconds(watch_->Seconds);
    watch_->Running = true;
    watch_->Changed.notify_all();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    const std::lock_guard<std::mutex> held(watch_->Lock);
    watch_->Running = false;
    watch_->Changed.notify_all();
  }

 private:
  struct Watch {
    int Seconds = 60;
    std::mutex Lock;
    std::condition_variable Changed;
    std::string Name;
    std::chrono::steady_clock::time_point Due;
    bool Running = false;

    void Run() {
      std::unique_lock<std::mutex> held(Lock);
      for (;;) {
        if (!Running) {
          Changed.wait(held);
          continue;
        }
        const auto due = Due;
        if (Changed.wait_until(held, due) == std::cv_status::timeout && Running && Due == due) {
          std::fprintf(stderr, "\n%s did not finish within %d s: stopped\n", Name.c_str(), Seconds);
          std::fflush(stderr);
          std::abort();
        }
      }
    }
  };
  Watch* watch_;
};

// Appends the listener before main runs; gtest owns it from then on.
struct TestDeadlineRegistrar {
  explicit TestDeadlineRegistrar(int seconds) {
    testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline(seconds));
  }
};

}  // namespace corvanta::test

#define CORVANTA_TEST_DEADLINE(seconds) \
  static const ::corvanta::test::TestDeadlineRegistrar corvantaTestDeadline{seconds}
