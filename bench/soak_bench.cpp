// Soak run of the command-line runner: corvanta-run advances a 48-pondon
// world for 10^4 and for 10^6 steps under every formula, as a child process,
// and the benchmark reports the child's peak resident memory and its steps
// per second. The peak must not grow with the step count. A formula whose run
// ends in an arithmetic error is reported as not staying finite that long.
//
// The runner is found through $CORVANTA_RUN, else beside this program in the
// build tree (../src/batch/corvanta-run).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config_file.h"

namespace {

using corvanta::Real;

// Each name serves three ends: the runner's -f argument, the tail of the benchmark's name and half
// of the key in outcomes.
const char* const FormulaNames[] = {"E", "P", "SE", "SP", "zero"};
constexpr long ShortRun = 10'000;
constexpr long LongRun = 1'000'000;

struct Outcome {
  bool Finished = false;   // exit status 0 and a complete output file
  std::string Failure;     // the runner's message otherwise
  // In KiB on Linux, hence the name.
  long PeakKiB = 0;        // ru_maxrss of the child
  // Wall time from just before the fork until the child is reaped, so process start, reading the
  // world and writing the result count too.
  double Seconds = 0;
};

// Filled by BM_Soak and read by PrintSummary once the benchmarks are over. A repeated run of the
// same formula and step count replaces the earlier entry.
std::map<std::pair<std::string, long>, Outcome> outcomes;

// The folder is made on the first call and its path kept for later ones. mkdtemp writes the final
// name over the X's in place, so the pattern has to be a writable string.
std::string Folder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvanta-soak-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    return pattern;
  }();
  return folder;
}

std::string RunnerPath() {
  if (const char* env = std::getenv("CORVANTA_RUN"); env && *env) return env;
  char self[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "corvanta-run";
  std::string dir(self, static_cast<std::size_t>(n));
  // Cuts the program's own name: /b/bench/soak becomes /b/bench, and the result is
  // /b/bench/../src/batch/corvanta-run.
  dir.erase(dir.rfind('/'));
  return dir + "/../src/batch/corvanta-run";
}

// 48 pondons on a 4 x 4 x 3 grid of spacing 2, slightly displaced so that no
// two pairs are alike, all with B > 0, so no pair term blows up at close range.
std::string WorldFile() {
  // Written once; all runs start from the same file.
  static const std::string path = [] {
    auto w = std::make_unique<corvanta::WorldState>();
    w->TimeStep = 0.001L;
    w->AnnDistance = 0.01L;
    w->AnnOn = 0;
    for (int slot = 1; slot <= corvanta::MaxPondons; ++slot) {
      // The divisions on k are integer ones and pick the grid cell. Slot 48 has k = 47, so column
      // 3, row 11 % 4 = 3, layer 2, which puts it at (3.47, 2.671, 2.141) with A = 1.5 and B =
      // 0.75.
      const int k = slot - 1;
      w->Present[slot] = 1;
      w->ParamA[slot] = 1 + (k % 3) * 0.25L;
      w->ParamB[slot] = 0.5L + (k % 5) * 0.125L;
      w->PosX[slot] = 2 * (k % 4) - 3 + 0.01L * k;
      w->PosY[slot] = 2 * ((k / 4) % 4) - 3 - 0.007L * k;
      w->PosZ[slot] = 2 * (k / 16) - 2 + 0.003L * k;
    }
    const std::string p = Folder() + "/world48.zel";
    corvanta::WriteConfigFile(*w, p);
    return p;
  }();
  return path;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Outcome RunRunner(const std::string& formula, long steps) {
  const std::string out = Folder() + "/out-" + formula + "-" + std::to_string(steps) + ".zel";
  const std::string log = out + ".log";
  // A leftover output file would otherwise pass the completeness check below for a run that wrote
  // nothing.
  std::remove(out.c_str());
  // argv holds bare pointers into these strings, so they must live until the exec. Building them
  // before the fork leaves the child little more to do than redirect and exec.
  const std::string runner = RunnerPath();
  const std::string stepText = std::to_string(steps);
  const std::string world = WorldFile();
  std::vector<const char*> argv = {runner.c_str(), "-n", stepText.c_str(), "-f", formula.c_str(),
                                   "-o", out.c_str(), world.c_str(), nullptr};

  Outcome o;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execv(runner.c_str(), const_cast<char* const*>(argv.data()));
    // Reached when execv fails. The message goes to the log, from which the parent takes it as
    // Failure; _exit keeps the child from flushing its copy of the parent's stdio buffers.
    std::perror(runner.c_str());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the largest
  // peak among all children so far, and a short run after a long one would show the long one's.
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
    o.Failure = "cannot start " + runner;
    return o;
  }
  o.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.PeakKiB = usage.ru_maxrss;
  struct stat st {};
  // Exit status 0 does not suffice: the output must also have exactly the size of one record.
  const bool complete = ::stat(out.c_str(), &st) == 0 && st.st_size == corvanta::ConfigRecordSize;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && complete) {
    o.Finished = true;
  } else {
    o.Failure = ReadText(log);
    while (!o.Failure.empty() && (o.Failure.back() == '\n' || o.Failure.back() == '\r')) o.Failure.pop_back();
    if (o.Failure.empty()) o.Failure = "exit status " + std::to_string(status);
  }
  // main removes the folder with rmdir, which needs it empty.
  std::remove(out.c_str());
  std::remove(log.c_str());
  return o;
}

void BM_Soak(benchmark::State& state, std::string formula) {
  const long steps = state.range(0);
  for (auto _ : state) {
    const Outcome o = RunRunner(formula, steps);
    // Stored before the check, so that the summary can also name the runs that failed.
    outcomes[{formula, steps}] = o;
    if (!o.Finished) {
      state.SkipWithError(("not finished: " + o.Failure).c_str());
      break;
    }
    // The benchmark is registered with UseManualTime, so this value is what gets reported as its
    // time.
    state.SetIterationTime(o.Seconds);
    state.counters["peak_rss_KiB"] = static_cast<double>(o.PeakKiB);
    state.counters["steps_per_s"] = static_cast<double>(steps) / o.Seconds;
  }
}

void PrintSummary() {
  std::printf("\nSoak summary (48 pondons, dt 0.001, corvanta-run -n N -f F -o out.zel)\n");
  std::printf("%-6s %14s %14s %14s %14s  %s\n", "formula", "peak KiB 1e4", "peak KiB 1e6", "steps/s 1e4",
              "steps/s 1e6", "verdict");
  for (const char* f : FormulaNames) {
    const auto s = outcomes.find({f, ShortRun});
    const auto l = outcomes.find({f, LongRun});
    // A formula left out by --benchmark_filter gets no row.
    if (s == outcomes.end() && l == outcomes.end()) continue;
    // A run that is absent or did not finish shows as 0 in the table.
    auto peak = [](auto it, auto end) { return it != end && it->second.Finished ? it->second.PeakKiB : 0L; };
    auto rate = [](auto it, auto end, long n) {
      return it != end && it->second.Finished ? static_cast<double>(n) / it->second.Seconds : 0.0;
    };
    std::string verdict;
    // The short run's failure takes precedence. With both finished, the long run may exceed the
    // short one's peak by 2%: for 5000 KiB, 5100 still counts as not growing. If just one length
    // ran and finished, the verdict stays empty.
    if (s != outcomes.end() && !s->second.Finished) verdict = "not finite for 10^4 steps: " + s->second.Failure;
    else if (l != outcomes.end() && !l->second.Finished) verdict = "not finite for 10^6 steps: " + l->second.Failure;
    else if (s != outcomes.end() && l != outcomes.end())
      verdict = l->second.PeakKiB <= s->second.PeakKiB + s->second.PeakKiB / 50 ? "peak does not grow"
                                                                                 : "PEAK GROWS";
    std::printf("%-7s %14ld %14ld %14.0f %14.0f  %s\n", f, peak(s, outcomes.end()), peak(l, outcomes.end()),
                rate(s, outcomes.end(), ShortRun), rate(l, outcomes.end(), LongRun), verdict.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* f : FormulaNames) {
    // Iterations(1) makes one measurement one child process, instead of letting the library repeat
    // the run to fill its minimum time.
    benchmark::RegisterBenchmark(("Soak/" + std::string(f)).c_str(), BM_Soak, std::string(f))
        ->Arg(ShortRun)
        ->Arg(LongRun)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  const std::string folder = Folder();
  // WorldFile returns the stored path; if no benchmark ran, this call first writes the file and it
  // is then deleted.
  std::remove(WorldFile().c_str());
  ::rmdir(folder.c_str());
  return 0;
}
