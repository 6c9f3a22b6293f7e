#pragma once
// A bound on a call that must not hang: when body has not returned (or
// thrown) within the given seconds, the test program ends with a message
// instead of waiting for the suite's timeout.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace corvanta::test {

inline void WithinSeconds(int seconds, const std::function<void()>& body, const char* what = "the call") {
  std::promise<void> done;
  std::thread watchdog([seconds, what, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(seconds)) == std::future_status::timeout) {
      std::fprintf(stderr, "%s did not finish within %d s\n", what, seconds);
      std::abort();
    }
  });
  struct Finished {  // on every way out of body, exceptions included
    std::promise<void>& Done;
    std::thread& Watchdog;
    ~Finished() {
      Done.set_value();
      Watchdog.join();
    }
  } finished{done, watchdog};
  body();
}

}  // namespace corvanta::test
