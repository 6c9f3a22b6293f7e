// How long the real main window (offscreen, shown) takes to open a
// configuration and show its commentary on the Commentary page, and then to
// take one typed character, for commentaries of one long line and of many
// short ones. The target: a commentary of a one-megabyte line is on the page
// in well under a second.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/dialog_service.h"
#include "app/main_window.h"
#include "core/config_file.h"
#include "core/world_state.h"
#include "qt_bench_main.h"

namespace {

using corvanta::WorldState;

// Opens the one configuration it is given; says every message on stderr.
class OpeningDialogs : public DialogService {
 public:
  QString File;
  std::optional<QString> AskOpenFileName(QWidget*, const FileDialogSetup&) override { return File; }
  std::optional<QString> AskSaveFileName(QWidget*, const FileDialogSetup&) override { return std::nullopt; }
  void ShowInformation(QWidget*, const QString& text) override { Print(text); }
  void ShowError(QWidget*, const QString& text) override {
    Print(text);
    ++errors;
  }
  bool AskYesNo(QWidget*, const QString&) override { return false; }
  std::optional<std::int64_t> AskCount(QWidget*, const QString&, std::int64_t, std::int64_t) override {
    return std::nullopt;
  }
  std::optional<QString> AskText(QWidget*, const QString&, const QString&) override { return std::nullopt; }
  int errors = 0;

 private:
  static void Print(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text.left(200))); }
};

// state.range(0): bytes of the commentary; state.range(1): its line length.
void BM_OpenAndShowCommentary(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::size_t line = static_cast<std::size_t>(state.range(1));
  QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("corvanta-bench-XXXXXX")));
  const std::string config = dir.filePath(QStringLiteral("c.zel")).toStdString();
  {
    WorldState w;
    corvanta::WriteConfigFile(w, config);
    std::string text;
    text.reserve(size);
    while (text.size() < size) text += text.size() % (line + 1) == line ? '\n' : 'a';
    std::ofstream(dir.filePath(QStringLiteral("c.txt")).toStdString(), std::ios::binary) << text;
  }
  OpeningDialogs dialogs;
  dialogs.File = QString::fromStdString(config);
  auto world = std::make_unique<WorldState>();
  TMainForm form(*world, dialogs, dir.filePath(QStringLiteral("Start.048")));
  form.show();
  QElapsedTimer waited;
  waited.start();
  while ((form.windowHandle() == nullptr || !form.windowHandle()->isExposed()) && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Comment"));
  if (pages == nullptr || memo == nullptr) {
    state.SkipWithError("the window's controls are not as expected");
    return;
  }
  double typed = 0;
  for (auto _ : state) {
    pages->setCurrentIndex(0);
    memo->setPlainText(QStringLiteral("No Comment"));
    QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    form.Open1Click();
    pages->setCurrentIndex(1);
    memo->viewport()->repaint();
    QCoreApplication::processEvents();
    const auto shown = std::chrono::steady_clock::now();
    memo->moveCursor(QTextCursor::End);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QCoreApplication::sendEvent(memo, &press);
    memo->viewport()->repaint();
    QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    typed += std::chrono::duration<double>(end - shown).count();
  }
  if (dialogs.errors != 0) state.SkipWithError("the commentary did not load");
  state.counters["typing_ms"] = 1000 * typed / static_cast<double>(state.iterations());
}

BENCHMARK(BM_OpenAndShowCommentary)
    ->Args({1 << 20, 79})             // 1 MiB of short lines, the largest commentary
    ->Args({1 << 20, 1 << 20})        // the largest commentary on one line
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksInQtApplication(argc, argv); }
