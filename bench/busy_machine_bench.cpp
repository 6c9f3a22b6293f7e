// A step on a busy machine: k CPUs, each already kept busy by another
// program (a plain busy loop in a process of its own, pinned to its CPU),
// and the step pinned to the same k CPUs, as `taskset -c` does. Times the
// runner's choices, made as the runner makes them: --threads N for N = 1,
// 2, 3, 4, 6 and 8 (N threads wherever threads pay) and the default (twice
// the CPUs given, at most 8, adapting during the run), each in repetitions
// interleaved with the others, for k = 2 and 4, under E and SE with 48 live
// pondons. Beside the busy cases, the same k CPUs quiet, and k
// = 4 with one busy loop only: one of the step's threads then loses its CPU
// for whole time slices. The fixed count of k threads is timed twice, as two
// choices of their own ("kT again"): the second over the best fixed count is
// what the benchmark's noise alone makes of a choice that is as fast as the
// best, the yardstick for the default's ratio on a quiet machine.
//
//   busy_machine_bench [--cpus 11,12,13,14] [--seconds 0.5] [--repetitions 5]
//
// --cpus lists the CPUs to use, the first k of them for each case (default:
// the last four this process may use). Each repetition makes its threads
// afresh and steps for --seconds; every figure is the median of the
// repetitions, in steps per second, and each choice's speed-up over one
// thread. The time step is 0, so every step works on the same positions.


#include <algorithm>
#include <iterator>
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

// A fixed count of threads (--threads N: a pool of N, every step on all of
// them where threads pay); for Adapting, the runner's default (a pool of
// twice the CPUs given, at most 8, its count tuned during the run); for
// Again, the fixed count of as many threads as CPUs, a second time.
constexpr int Adapting = 0, Again = -1;
const int Choices[] = {1, 2, 3, 4, 6, 8, Again, Adapting};
constexpr int ChoiceCount = static_cast<int>(std::size(Choices));

std::unique_ptr<StepThreads> ThreadsOf(int choice, int cpus) {
  if (choice == Adapting) return std::make_unique<StepThreads>(StepThreads::DefaultCount());
  return std::make_unique<StepThreads>(choice == Again ? cpus : choice, false);
}

// Steps per second over `seconds` of steps on fresh threads.
double StepsPerSecond(int choice, int cpus, Formula f, double seconds) {
  WorldState w;
  PutBenchPondons(w);
  w.TimeStep = 0;
  const std::unique_ptr<StepThreads> threads = ThreadsOf(choice, cpus);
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

// Whether every row's adapting count came within 10 % of its best fixed one.
bool allWithin = true;
// The lowest of the rows' default / best and kT again / best.
double lowestDefault = 1e9, lowestAgain = 1e9;

void RunCase(const Settings& s, const Case& c, Formula f, std::mt19937& rng) {
  const std::vector<int> cpus(s.Cpus.begin(), s.Cpus.begin() + c.Cpus);
  const BusyLoops loops(std::vector<int>(cpus.begin(), cpus.begin() + c.Busy));
  Pin(cpus);
  std::vector<int> order(ChoiceCount);
  for (int k = 0; k < ChoiceCount; ++k) order[k] = k;
  std::vector<double> rates[ChoiceCount];
  for (int r = 0; r < s.Repetitions; ++r) {
    std::shuffle(order.begin(), order.end(), rng);
    for (int k : order) rates[k].push_back(StepsPerSecond(Choices[k], c.Cpus, f, s.Seconds));
  }
  std::printf("  %-3s %4d %5d", FormulaName(f), c.Cpus, c.Busy);
  double best = 0;
  int bestCount = 0;
  for (int k = 0; k < ChoiceCount; ++k) {
    const double m = Median(rates[k]);
    std::printf(" %8.0f", m);
    if (Choices[k] > 0 && m > best) {
      best = m;
      bestCount = Choices[k];
    }
  }
  const double adapting = Median(rates[ChoiceCount - 1]);
  const double again = Median(rates[ChoiceCount - 2]);
  const double one = Median(rates[0]);
  allWithin = allWithin && adapting >= 0.9 * best;
  lowestDefault = std::min(lowestDefault, adapting / best);
  lowestAgain = std::min(lowestAgain, again / best);
  std::printf("   %4d   %6.2f %6.2f   %5.3f    %5.3f\n", bestCount, best / one, adapting / one, adapting / best,
              again / best);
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
  std::printf("Steps per second, 48 live, median of %d interleaved repetitions of %.2f s, on fixed "
              "counts of threads and on the adapting default; the best fixed count, its and the default's "
              "speed-up over one thread, the default over the best fixed (target >= 0.9) and the fixed count of "
              "as many threads as CPUs, timed a second time, over the best fixed (the noise)\n",
              s.Repetitions, s.Seconds);
  std::printf("  law cpus  busy");
  for (int c : Choices) c == Adapting ? std::printf("  default") : c == Again ? std::printf(" kT again") : std::printf(" %7dT", c);
  std::printf("   best   best×1  def×1   def/best  again/best\n");
  for (Formula f : {Formula::E, Formula::SE})
    for (Case c : {Case{2, 0}, Case{2, 2}, Case{4, 0}, Case{4, 1}, Case{4, 4}}) {
      if (c.Cpus > static_cast<int>(s.Cpus.size())) continue;
      RunCase(s, c, f, rng);
    }
  std::printf("default within 10%% of the best fixed count in every row: %s; lowest default / best %.3f, "
              "lowest kT again / best %.3f\n",
              allWithin ? "yes" : "no", lowestDefault, lowestAgain);
  return 0;
}
