#pragma once
// Other programs keeping CPUs busy, for the benchmarks of a busy machine:
// busy loops, each in a process of its own pinned to one CPU, and the
// pinning of this process to a set of CPUs.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace corvanta {

// Pins the calling thread (and the threads it starts from now on).
inline void Pin(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    std::perror("sched_setaffinity");
    std::exit(1);
  }
}

// Busy loops, each a process of its own pinned to one CPU; they end with
// this object (or with this program, should it die first).
class BusyLoops {
 public:
  explicit BusyLoops(const std::vector<int>& cpus) {
    for (int c : cpus) {
      const pid_t pid = fork();
      if (pid < 0) {
        std::perror("fork");
        std::exit(1);
      }
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        Pin({c});
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (pid_t p : pids_) kill(p, SIGKILL);
    for (pid_t p : pids_) waitpid(p, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The last n CPUs this process may use (all of them when fewer).
inline std::vector<int> LastAllowedCpus(int n) {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> all;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) all.push_back(c);
  if (static_cast<int>(all.size()) > n) all.erase(all.begin(), all.end() - n);
  return all;
}

}  // namespace corvanta
