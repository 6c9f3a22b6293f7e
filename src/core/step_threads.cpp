/*
 * Decides how many pool threads a step gets, from the CPUs the process may use, the live pondons
 * and the formula. ThreadsFor picks the count before a step; StepTook then passes the step's time
 * to the tuner, which may move later counts. The two share tuning_, so StepTook has to follow the
 * ThreadsFor of the same step.
 */
#include "core/step_threads.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <thread>

#include "core/slot_array.h"

namespace corvanta {

int StepThreads::CpusOfQuota(std::string_view cpuMax) {
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view quotaText = cpuMax.substr(0, space);
  std::string_view periodText = cpuMax.substr(space + 1);
  while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' '))
    periodText.remove_suffix(1);
  long long quota = 0, period = 0;
  auto parse = [](std::string_view t, long long& v) {
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && end == t.data() + t.size() && v > 0;
  };
  if (!parse(quotaText, quota) || !parse(periodText, period)) return 0;  // "max" among them
  // Rounded up: "150000 100000" gives 249999 / 100000 = 2. The cap keeps a huge quota within int.
  return static_cast<int>(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

namespace {

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The fewest CPUs the cpu.max of this process's cgroup (version 2) and of
// every group above it allow; 0 for no limit.
int CgroupCpus() {
  std::ifstream in("/proc/self/cgroup");
  std::string line, path;
  while (std::getline(in, line))
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  // A path with ".." would lead the walk below out of /sys/fs/cgroup, so it counts as no limit.
  if (path.empty() || path.find("..") != std::string::npos) return 0;
  int least = 0;
  // From the group up to the root: "/a/b", "/a", then "". A cpu.max that cannot be read gives an
  // empty line, which counts as no limit.
  for (;;) {
    const int cpus = StepThreads::CpusOfQuota(FirstLine("/sys/fs/cgroup" + path + "/cpu.max"));
    if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
    if (path.empty() || path == "/") break;
    path.erase(path.rfind('/'));
  }
  return least;
}

}  // namespace

int StepThreads::AvailableCpus() {
  int cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  // hardware_concurrency may itself answer 0, hence the floor of 1 at the end.
  if (cpus < 1) cpus = static_cast<int>(std::thread::hardware_concurrency());
  const int quota = CgroupCpus();
  if (quota > 0) cpus = std::min(cpus, quota);
  return std::max(cpus, 1);
}

int StepThreads::DefaultCount() { return std::clamp(2 * AvailableCpus(), 1, MaxDefault); }

StepThreads::StepThreads(int count, bool adapt)
    : pool_(count), adapt_(adapt), tuner_(pool_.Size(), adapt ? std::min(pool_.Size(), AvailableCpus()) : pool_.Size()) {}

void StepThreads::UseThreads(int n) { forced_ = std::clamp(n, 0, Count()); }

namespace {

// One thread's time per pair of live pondons, in microseconds, at 48 live.
double PairMicroseconds(Formula f) {
  switch (f) {
    case Formula::E: return 0.098;
    case Formula::P: return 0.13;
    case Formula::SE: return 0.35;
    case Formula::SP: return 0.38;
    case Formula::Zero: break;  // no calls: nothing worth handing out
  }
  return 0;
}

// What handing a step out to threads costs, in microseconds.
constexpr double HandOutMicroseconds = 7.5;

}  // namespace

int StepThreads::Threshold(Formula f, int threads) {
  if (threads < 2) return MaxPondons + 1;
  // With n threads the caller still does 1/n of the work, so (n - 1)/n of it is saved. For E on 8
  // threads that is 0.08575 a pair: 13 live (78 pairs) save 6.7, too little, 14 (91 pairs) save
  // 7.8, so the threshold is 14.
  const double saved = PairMicroseconds(f) * (threads - 1) / threads;
  for (int live = 2; live <= MaxPondons; ++live) {
    if (saved * (live * (live - 1) / 2) >= HandOutMicroseconds) return live;
  }
  return MaxPondons + 1;
}

int StepThreads::ThreadsFor(int live, Formula f) {
  last_ = CountFor(live, f);
  return last_;
}

int StepThreads::CountFor(int live, Formula f) {
  // Stays false on the early returns, so that steps with a forced, single or fixed count teach the
  // tuner nothing.
  tuning_ = false;
  if (forced_ > 0) return forced_;
  if (live < Threshold(f, Count())) return 1;
  if (!adapt_) return Count();
  if (live != tunedLive_ || f != tunedLaw_) {
    // Other work per step: what was learnt about the last does not hold.
    tunedLive_ = live;
    tunedLaw_ = f;
    tuner_.Restart(tuner_.Count());
  }
  tuning_ = true;
  return tuner_.Count();
}

void StepThreads::StepTook(int threads, std::int64_t nanoseconds) {
  // A time measured with another count than the tuner's present one would spoil its averages.
  if (!tuning_ || threads != tuner_.Count()) return;
  tuner_.StepTook(nanoseconds, threads > 1 ? pool_.LastOutcome().WaitedNanoseconds : 0);
}

}  // namespace corvanta
