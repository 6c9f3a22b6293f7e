// Steps per second of a run through the real main window (offscreen, shown,
// 48 live pondons under E, "Show Listing" checked: every step draws the scene
// and fills the listing) against AdvanceStep alone on the same world, on the
// window's threads and on one thread. The figures and their ratios are
// printed at the end of one run. The window run is measured once more with
// the step display on (LTime shows every count) and once with the Plot page
// shown instead of the Listing page. Two comparisons run in turn on one
// window (the run watch against the loop without its hooks, the trails on
// against off), which keeps the machine's drift out of their ratios.
//
//   window_run_bench [--busy] [Google Benchmark options]
//
// --busy starts a busy loop pinned to each CPU this process may use (run it
// under taskset -c), as other programs keeping the machine busy would.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "app/dialog_service.h"
#include "bench_world.h"
#include "busy_loops.h"
#include "qt_bench_main.h"
#include "app/main_window.h"
#include "app/run_controller.h"
#include "app/run_watch.h"
#include "core/formula.h"
#include "core/run_quantities.h"
#include "core/run_record.h"
#include "core/step_threads.h"
#include "core/time_step.h"
#include "core/world_state.h"

namespace {

using corvanta::Real;
using corvanta::WorldState;

// Says every message on stderr: a benchmark has no one to click a box.
class PrintingDialogs : public DialogService {
 public:
  std::optional<QString> AskOpenFileName(QWidget*, const FileDialogSetup&) override { return std::nullopt; }
  std::optional<QString> AskSaveFileName(QWidget*, const FileDialogSetup&) override { return std::nullopt; }
  void ShowInformation(QWidget*, const QString& text) override { Print(text); }
  void ShowError(QWidget*, const QString& text) override {
    Print(text);
    ++errors;
  }
  bool AskYesNo(QWidget*, const QString& text) override {
    Print(text);
    return false;
  }
  std::optional<std::int64_t> AskCount(QWidget*, const QString&, std::int64_t, std::int64_t) override {
    return std::nullopt;
  }
  std::optional<QString> AskText(QWidget*, const QString&, const QString&) override { return std::nullopt; }
  int errors = 0;

 private:
  static void Print(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

// The benchmarks' 48 pondons in pondon mode, with a small step so the run
// stays finite for as long as the benchmark runs.
void PutPondons(WorldState& w) {
  PutBenchPondons(w);
  w.FigureMode = false;
  w.TimeStep = 1e-6L;
  w.AnnOn = 0;
}

constexpr int kStepsPerRun = 1000;

// Steps per second of every repetition.
std::vector<double> g_aloneRates;   // AdvanceStep alone
std::vector<double> g_oneThreadRates;  // AdvanceStep alone on one thread
std::vector<double> g_windowRates;  // the window's run loop
std::vector<double> g_plotRates;    // the same with the Plot page shown
std::vector<double> g_timeRates;    // the same with the step display (LTime) on
std::vector<double> g_trailRates;   // the same with the trails on
std::vector<double> g_recordMicros, g_oneThreadMicros;  // the run's record at 48 live, a one-thread step
std::vector<double> g_limitedSteps;  // steps of a 10 s run at 100 steps/s
std::vector<double> g_samplingMicros;  // the run watch's part of a step, first 10^4 steps
// Of runs in turn on one window: with the run watch against without its
// hooks; with the trails on against off; with the step display shown
// against hidden.
std::vector<double> g_watchInTurn, g_trailsInTurn, g_timeInTurn;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_AdvanceStepAlone(benchmark::State& state) {
  // The threads the window's runs use.
  static corvanta::StepThreads threads(corvanta::StepThreads::DefaultCount());
  WorldState w;
  PutPondons(w);
  long long steps = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kStepsPerRun; ++i) corvanta::AdvanceStep(w, corvanta::Formula::E, threads);
    benchmark::ClobberMemory();
    steps += kStepsPerRun;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g_aloneRates.push_back(static_cast<double>(steps) / seconds);
  state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

void BM_OneThreadAlone(benchmark::State& state) {
  WorldState w;
  PutPondons(w);
  long long steps = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kStepsPerRun; ++i) corvanta::AdvanceStep(w, corvanta::Formula::E);
    benchmark::ClobberMemory();
    steps += kStepsPerRun;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g_oneThreadRates.push_back(static_cast<double>(steps) / seconds);
  state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

// The real main window, shown offscreen, with the benchmarks' pondons and a
// Go button that can be pressed; RunSteps(n) runs n steps as Run > Run
// Steps does.
class BenchWindow {
 public:
  BenchWindow()
      : dir_(QDir::temp().filePath(QStringLiteral("corvanta-bench-XXXXXX"))),
        world_(std::make_unique<WorldState>()),
        form_(*world_, dialogs_, dir_.filePath(QStringLiteral("Start.048"))) {
    form_.show();
    QElapsedTimer waited;
    waited.start();
    while ((form_.windowHandle() == nullptr || !form_.windowHandle()->isExposed()) && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    PutPondons(*world_);
    go_ = form_.findChild<QPushButton*>(QStringLiteral("Go"));
    if (go_ != nullptr) go_->setEnabled(true);
  }

  // Why the window cannot be benchmarked, or "".
  const char* Fault() const {
    if (form_.windowHandle() == nullptr || !form_.windowHandle()->isExposed()) return "the window was not shown";
    if (go_ == nullptr) return "the window has no Go button";
    return "";
  }

  // Seconds the run took; its steps are added to *steps. The run is one of
  // Run > Run Steps, which ends itself after n steps (a timer that looked at
  // the count between steps would be an event after every step).
  double RunSteps(std::int32_t n, double* steps) {
    const std::int32_t before = world_->StepCount;
    const auto start = std::chrono::steady_clock::now();
    form_.runController().RunCount(n);  // returns when the run has ended
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *steps += world_->StepCount - before;
    return s;
  }

  TMainForm& Form() { return form_; }
  WorldState& World() { return *world_; }
  QPushButton& Go() { return *go_; }
  int Errors() const { return dialogs_.errors; }

 private:
  QTemporaryDir dir_;
  PrintingDialogs dialogs_;
  std::unique_ptr<WorldState> world_;
  TMainForm form_;
  QPushButton* go_ = nullptr;
};

void BM_WindowRun(benchmark::State& state) {
  BenchWindow window;
  if (*window.Fault() != 0) {
    state.SkipWithError(window.Fault());
    return;
  }
  TMainForm& form = window.Form();
  auto* showList = form.findChild<QCheckBox*>(QStringLiteral("ShowList"));
  auto* e = form.findChild<QRadioButton*>(QStringLiteral("EPondons"));
  if (showList == nullptr || e == nullptr || !showList->isChecked() || !e->isChecked()) {
    state.SkipWithError("the window's controls are not as expected");
    return;
  }
  const bool showTime = state.range(0) != 0;
  if (showTime) form.LTimeDblClick();
  const bool plotPage = state.range(1) != 0;
  const bool trails = state.range(2) != 0;
  if (trails) {
    form.findChild<QAction*>(QStringLiteral("Trails1"))->setChecked(true);
    form.TrailsClick();
  }
  if (auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl")); plotPage && pages != nullptr)
    pages->setCurrentIndex(2);
  form.DrawScene();
  form.FillListing();
  QCoreApplication::processEvents();

  double steps = 0, seconds = 0;
  for (auto _ : state) {
    const double s = window.RunSteps(kStepsPerRun, &steps);
    state.SetIterationTime(s);
    seconds += s;
    if (window.Errors() != 0) {
      state.SkipWithError("the run stopped on an error");
      return;
    }
  }
  const double rate = steps / seconds;
  (showTime ? g_timeRates : plotPage ? g_plotRates : trails ? g_trailRates : g_windowRates).push_back(rate);
  state.counters["steps_per_second"] = rate;
}

// Two ways of the same run loop in turn on one window, runs of 1000 steps
// each, so that both see the machine as it is at the time: with the run
// watch (the record and the samples, which the window does during the
// step's wait for its threads) against the loop with every run hook taken
// off, as it ran before the Plot page kept its samples (kind 0); with the
// trails on against off (kind 1); with the step display ("Time:") shown
// against hidden (kind 2).
void BM_WindowRunInTurn(benchmark::State& state) {
  BenchWindow window;
  auto* trails = window.Form().findChild<QAction*>(QStringLiteral("Trails1"));
  if (*window.Fault() != 0 || trails == nullptr) {
    state.SkipWithError(*window.Fault() != 0 ? window.Fault() : "the window has no Trails item");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  RunController& run = window.Form().runController();
  const RunController::Hooks watched = run.CurrentHooks();
  // Way 0 is the program as it is (with the trails, with the step display);
  // way 1 the yardstick.
  const auto use = [&](int way) {
    if (kind == 1) {
      trails->setChecked(way == 0);
      window.Form().TrailsClick();
    } else if (kind == 2) {
      if ((run.ShowTime() != 0) != (way == 0)) window.Form().LTimeDblClick();
    } else {
      run.SetHooks(way == 0 ? watched : RunController::Hooks{});
    }
  };
  double seconds[2] = {}, steps[2] = {};
  int turn = 0;
  for (auto _ : state) {
    const int way = turn++ % 2;
    use(way);
    const double s = window.RunSteps(kStepsPerRun, &steps[way]);
    state.SetIterationTime(s);
    seconds[way] += s;
  }
  run.SetHooks(watched);
  if (seconds[0] > 0 && seconds[1] > 0) {
    (kind == 1 ? g_trailsInTurn : kind == 2 ? g_timeInTurn : g_watchInTurn)
        .push_back((steps[0] / seconds[0]) / (steps[1] / seconds[1]));
    state.counters["as_is"] = steps[0] / seconds[0];
    state.counters["yardstick"] = steps[1] / seconds[1];
  }
}

// The window's run against the step alone on the same threads: pairs of runs
// of kStepsPerRun steps, one in the window at the Fastest speed (48 live
// under E, the Listing page with Show Listing checked: a presentation at
// most every 16 ms), one of AdvanceStep alone on the window's own threads,
// on a copy of the world; the order within a pair alternates. The ratio of
// each pair's rates is kept; the summary prints their median by thread count.
// With run_watch 0 the run's hooks are taken off (no samples for the Plot
// page, no record), to tell how much of what is left is theirs.
std::map<int, std::vector<double>> g_windowOfAlone;  // by threads
std::map<int, std::vector<double>> g_unwatchedOfAlone;  // the same without the run's hooks

void BM_WindowAgainstStepAlone(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool watched = state.range(1) != 0;
  BenchWindow window;
  if (*window.Fault() != 0) {
    state.SkipWithError(window.Fault());
    return;
  }
  RunController& run = window.Form().runController();
  if (!watched) run.SetHooks(RunController::Hooks{});
  run.UseThreads(threads);
  double warm = 0;
  window.RunSteps(kStepsPerRun, &warm);  // the pool started, the caches warm
  corvanta::StepThreads& pool = *run.Threads();
  auto alone = [&] {
    WorldState w = window.World();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStepsPerRun; ++i) corvanta::AdvanceStep(w, corvanta::Formula::E, pool);
    benchmark::ClobberMemory();
    return kStepsPerRun / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  auto inWindow = [&] {
    double steps = 0;
    const double s = window.RunSteps(kStepsPerRun, &steps);
    return steps / s;
  };
  std::vector<double>& ratios = (watched ? g_windowOfAlone : g_unwatchedOfAlone)[threads];
  std::vector<double> windowRates, aloneRates;
  int pair = 0;
  for (auto _ : state) {
    double a = 0, w = 0;
    if (pair++ % 2 == 0) {
      w = inWindow();
      a = alone();
    } else {
      a = alone();
      w = inWindow();
    }
    if (window.Errors() != 0) {
      state.SkipWithError("the run stopped on an error");
      return;
    }
    ratios.push_back(w / a);
    windowRates.push_back(w);
    aloneRates.push_back(a);
    state.SetIterationTime(1);
  }
  state.counters["window_of_alone"] = Median(ratios);
  state.counters["window_us"] = 1e6 / Median(windowRates);
  state.counters["alone_us"] = 1e6 / Median(aloneRates);
}

// What the run watch adds to a step (the Plot page's and Export Run's
// samples) over the first 10^4 steps after a fresh start, where it samples
// most: every step until its buffer is full, then every second, fourth, ...
void BM_RunWatchSampling(benchmark::State& state) {
  WorldState w;
  PutPondons(w);
  double micros = 0;
  long long rounds = 0;
  for (auto _ : state) {
    RunWatch watch(w);
    watch.StartAfresh(false);
    watch.NoteRunStart(corvanta::Formula::E);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i) {
      watch.NoteBeforeStep(corvanta::Formula::E);
      watch.NoteStep(corvanta::Formula::E);
    }
    benchmark::ClobberMemory();
    micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / 10000;
    ++rounds;
  }
  g_samplingMicros.push_back(micros / static_cast<double>(rounds));
  state.counters["us_per_step"] = micros / static_cast<double>(rounds);
}

// The Plot page's energy sample of the benchmarks' world (all B different,
// 2,256 exponentials) on one thread (threads 1) and on a pool of `threads`
// threads, as the window measures it before a step; the pool's workers are
// kept waiting for their next job as between steps (a step runs between
// two measurements, whose time is not counted).
std::map<int, std::vector<double>> g_energyMicros;  // by threads

void BM_RunEnergy(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  corvanta::StepThreads pool(threads, false);
  WorldState w;
  PutPondons(w);
  double micros = 0;
  long long measured = 0;
  Real sink = 0;
  for (auto _ : state) {
    corvanta::AdvanceStep(w, corvanta::Formula::E, pool);
    const auto start = std::chrono::steady_clock::now();
    sink += threads == 1 ? corvanta::RunEnergy(w, corvanta::Formula::E)
                         : corvanta::RunEnergy(w, corvanta::Formula::E, pool.Pool(), threads);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(us / 1e6);
    micros += us;
    ++measured;
  }
  benchmark::DoNotOptimize(sink);
  g_energyMicros[threads].push_back(micros / static_cast<double>(measured));
  state.counters["energy_us"] = micros / static_cast<double>(measured);
}

// The run's record at 48 live pondons: the comparison before a step and the
// copy after it, against a one-thread step of the same world.
void BM_RunRecordAt48(benchmark::State& state) {
  WorldState w;
  PutPondons(w);
  corvanta::RunRecord record;
  record.Begin(w, corvanta::Formula::E);
  double recordNs = 0, stepNs = 0;
  long long steps = 0;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      const auto a = std::chrono::steady_clock::now();
      record.BeforeStep(w, corvanta::Formula::E);
      const auto b = std::chrono::steady_clock::now();
      corvanta::AdvanceStep(w, corvanta::Formula::E);
      const auto c = std::chrono::steady_clock::now();
      record.AfterStep(w);
      const auto d = std::chrono::steady_clock::now();
      recordNs += std::chrono::duration<double, std::nano>((b - a) + (d - c)).count();
      stepNs += std::chrono::duration<double, std::nano>(c - b).count();
    }
    steps += 200;
  }
  g_recordMicros.push_back(recordNs / 1000 / static_cast<double>(steps));
  g_oneThreadMicros.push_back(stepNs / 1000 / static_cast<double>(steps));
  state.counters["record_us"] = recordNs / 1000 / static_cast<double>(steps);
  state.counters["step_us"] = stepNs / 1000 / static_cast<double>(steps);
}

// At 100 steps per second a run of 10 s makes 1000 steps (give or take 20).
void BM_RunAt100StepsPerSecond(benchmark::State& state) {
  BenchWindow window;
  if (*window.Fault() != 0) {
    state.SkipWithError(window.Fault());
    return;
  }
  window.Form().ChooseSpeed(100, false);
  QPushButton* go = &window.Go();
  for (auto _ : state) {
    const std::int32_t before = window.World().StepCount;
    QTimer::singleShot(10'000, Qt::PreciseTimer, go, [go] { go->click(); });
    const auto start = std::chrono::steady_clock::now();
    go->click();  // returns when the run has ended
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    g_limitedSteps.push_back(window.World().StepCount - before);
    state.counters["steps_in_10s"] = window.World().StepCount - before;
  }
}

// Repeated, so a busy machine moves the medians less than single figures.
BENCHMARK(BM_AdvanceStepAlone)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_OneThreadAlone)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_WindowRun)->ArgNames({"show_time", "plot_page", "trails"})->Args({0, 0, 0})->Args({1, 0, 0})
    ->Args({0, 1, 0})->Args({0, 0, 1})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_WindowRunInTurn)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4)->Repetitions(5);
BENCHMARK(BM_WindowAgainstStepAlone)->ArgNames({"threads", "run_watch"})
    ->Args({2, 1})->Args({4, 1})->Args({8, 1})->Args({2, 0})->Args({4, 0})->Args({8, 0})
    ->UseManualTime()->Iterations(14)->Repetitions(1);
BENCHMARK(BM_RunWatchSampling)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RunEnergy)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.3)->Repetitions(5);
BENCHMARK(BM_RunRecordAt48)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RunAt100StepsPerSecond)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  bool busy = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--busy") == 0) {
      busy = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  // Before any thread starts: the loops are forked.
  std::unique_ptr<corvanta::BusyLoops> loops;
  if (busy) loops = std::make_unique<corvanta::BusyLoops>(corvanta::LastAllowedCpus(CPU_SETSIZE));
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  if (const int failed = RunBenchmarksInQtApplication(n, args.data())) return failed;
  const double alone = Median(g_aloneRates), window = Median(g_windowRates), one = Median(g_oneThreadRates);
  if (busy) std::printf("a busy loop on each of the %zu CPUs given\n", corvanta::LastAllowedCpus(CPU_SETSIZE).size());
  if (alone > 0 && window > 0 && one > 0) {
    std::printf("AdvanceStep alone: %.0f steps/s on the window's threads, %.0f on one thread (medians of %zu)\n",
                alone, one, g_aloneRates.size());
    std::printf("window run loop:   %.0f steps/s (median of %zu), %.1f%% of AdvanceStep alone, %.1f%% of one thread\n",
                window, g_windowRates.size(), 100.0 * window / alone, 100.0 * window / one);
  }
  const double plot = Median(g_plotRates), sampling = Median(g_samplingMicros);
  if (window > 0 && plot > 0)
    std::printf("with the Plot page shown: %.0f steps/s, %.1f%% of the run with the Listing page\n", plot,
                100.0 * plot / window);
  if (alone > 0 && sampling > 0)
    std::printf("run watch: %.2f us per step over the first 10^4 steps, %.1f%% of a step alone\n", sampling,
                100.0 * sampling * alone / 1e6);
  const double shown = Median(g_timeRates), trails = Median(g_trailRates);
  if (window > 0 && shown > 0)
    std::printf("with the step display on: %.0f steps/s, %.1f%% of the run with it off\n", shown,
                100.0 * shown / window);
  if (window > 0 && trails > 0)
    std::printf("with the trails on: %.0f steps/s, %.1f%% of the run with them off\n", trails,
                100.0 * trails / window);
  const auto inTurn = [](const char* what, const std::vector<double>& ratios) {
    if (ratios.empty()) return;
    std::printf("%s: %.1f%% (runs in turn on one window; median of %zu, lowest %.1f%%, highest %.1f%%)\n", what,
                100.0 * Median(ratios), ratios.size(), 100.0 * *std::min_element(ratios.begin(), ratios.end()),
                100.0 * *std::max_element(ratios.begin(), ratios.end()));
  };
  for (const auto& [threads, ratios] : g_windowOfAlone)
    inTurn(("window run of the step alone on " + std::to_string(threads) + " threads").c_str(), ratios);
  for (const auto& [threads, ratios] : g_unwatchedOfAlone)
    inTurn(("without the run's hooks, window run of the step alone on " + std::to_string(threads) + " threads").c_str(),
           ratios);
  inTurn("with the run watch, of the loop without its hooks", g_watchInTurn);
  inTurn("with the trails on, of the loop with them off", g_trailsInTurn);
  inTurn("with the step display shown, of the loop with it hidden", g_timeInTurn);
  const double record = Median(g_recordMicros), oneThread = Median(g_oneThreadMicros);
  if (record > 0 && oneThread > 0)
    std::printf("run record at 48 live: %.2f us per step, %.2f%% of a one-thread step (%.1f us)\n", record,
                100.0 * record / oneThread, oneThread);
  for (const auto& [threads, micros] : g_energyMicros)
    std::printf("the run's energy at 48 live (all B different) on %d thread%s: %.1f us (median of %zu)\n", threads,
                threads == 1 ? "" : "s", Median(micros), micros.size());
  for (double n : g_limitedSteps) std::printf("at 100 steps/s, 10 s: %.0f steps\n", n);
  return 0;
}
