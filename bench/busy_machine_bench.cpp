// A step on a busy machine: k CPUs, each already kept busy by another
// program (a plain busy loop in a process of its own, pinned to its CPU),
// and the step pinned to the same k CPUs, as `taskset -c` does. Times the
// runner's three choices, made as the runner makes them: --threads 1,
// --threads 8 (eight threads wherever threads pay) and the default (as many
// as the CPUs given, at most 8, adapting during the run), each in
// repetitions interleaved with the others, for k = 2 and 4, under E and SE
// with 48 live pondons. Beside the busy cases, the same k CPUs quiet, and k
// = 4 with one busy loop only: one of the step's threads then loses its CPU
// for whole time slices.
//
//   busy_machine_bench [--cpus 11,12,13,14] [--seconds 0.5] [--repetitions 5]
//
// --cpus lists the CPUs to use, the first k of them for each case (default:
// the last four this process may use). Each repetition makes its threads
// afresh and steps for --seconds; every figure is the median of the
// repetitions, in steps per second, and each choice's speed-up over one
// thread. The time step is 0, so every step works on the same positions.


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_world.h"
#include "busy_loops.h"
#include "core/formula.h"
#include "core/step_threads.h"
#include "core/time_step.h"
#include "core/world_state.h"

namespace corvanta {
namespace {

struct Settings {
  std::vector<int> Cpus;
  double Seconds = 0.5;
  int Repetitions = 5;
};

enum class Choice { One, Eight, Default };
// The runner's threads for a choice (src/batch/run.cpp).
std::unique_ptr<StepThreads> ThreadsOf(Choice c) {
  switch (c) {
    case Choice::One: return std::make_unique<StepThreads>(1, false);
    case Choice::Eight: return std::make_unique<StepThreads>(8, false);
    case Choice::Default: return std::make_unique<StepThreads>(StepThreads::DefaultCount());
  }
  return nullptr;
}

// Steps per second over `seconds` of steps on fresh threads.
double StepsPerSecond(Choice c, Formula f, double seconds) {
  WorldState w;
  PutBenchPondons(w);
  w.TimeStep = 0;
  const std::unique_ptr<StepThreads> threads = ThreadsOf(c);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  long steps = 0;
  Clock::time_point now;
  do {
    for (int k = 0; k < 8; ++k) AdvanceStep(w, f, *threads);
    steps += 8;
  } while ((now = Clock::now()) < end);
  return steps / std::chrono::duration<double>(now - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Case {
  int Cpus;
  int Busy;
};

void RunCase(const Settings& s, const Case& c, Formula f, std::mt19937& rng) {
  const std::vector<int> cpus(s.Cpus.begin(), s.Cpus.begin() + c.Cpus);
  const BusyLoops loops(std::vector<int>(cpus.begin(), cpus.begin() + c.Busy));
  Pin(cpus);
  std::vector<Choice> order = {Choice::One, Choice::Eight, Choice::Default};
  std::vector<double> rates[3];
  for (int r = 0; r < s.Repetitions; ++r) {
    std::shuffle(order.begin(), order.end(), rng);
    for (Choice ch : order) rates[static_cast<int>(ch)].push_back(StepsPerSecond(ch, f, s.Seconds));
  }
  const double one = Median(rates[0]);
  std::printf("  %-3s %4d %5d   %9.0f   %9.0f %6.2f   %9.0f %6.2f\n", FormulaName(f), c.Cpus, c.Busy, one,
              Median(rates[1]), Median(rates[1]) / one, Median(rates[2]), Median(rates[2]) / one);
  std::fflush(stdout);
}

Settings Parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--cpus" && next) {
      for (char* p = argv[++i]; *p != '\0';) {
        s.Cpus.push_back(static_cast<int>(std::strtol(p, &p, 10)));
        if (*p == ',') ++p;
      }
    } else if (a == "--seconds" && next) {
      s.Seconds = std::atof(argv[++i]);
    } else if (a == "--repetitions" && next) {
      s.Repetitions = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: busy_machine_bench [--cpus A,B,C,D] [--seconds S] [--repetitions N]\n");
      std::exit(2);
    }
  }
  if (s.Cpus.empty()) s.Cpus = LastAllowedCpus(4);
  return s;
}

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  using namespace corvanta;
  const Settings s = Parse(argc, argv);
  std::mt19937 rng(7);
  std::printf("Steps per second, 48 live, median of %d interleaved repetitions of %.2f s; speed-up over "
              "--threads 1 (targets when busy: >= 1.0, aim 1.5)\n",
              s.Repetitions, s.Seconds);
  std::printf("  law cpus  busy   1 thread   8 threads  ratio     default  ratio\n");
  for (Formula f : {Formula::E, Formula::SE})
    for (Case c : {Case{2, 0}, Case{2, 2}, Case{4, 0}, Case{4, 1}, Case{4, 4}}) {
      if (c.Cpus > static_cast<int>(s.Cpus.size())) continue;
      RunCase(s, c, f, rng);
    }
  return 0;
}
