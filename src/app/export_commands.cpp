/*
 * Asks the user for a file, then writes the picture, the plot or the recorded run to it. The two
 * pictures are written at once on the calling thread. The run first needs a step interval, for
 * which a row count is estimated, and is then replayed by a worker thread while the window's
 * thread keeps a progress dialog alive. The two threads share three atomics and one exception
 * pointer and meet at the join, after which a failure is raised again for the caller.
 */
#include "app/export_commands.h"

#include <QCoreApplication>
#include <QImage>
#include <QProgressDialog>
#include <QWidget>

#include "app/dialog_service.h"
#include "app/export_target.h"
#include "app/file_names.h"
#include "app/picture_area.h"
#include "app/program_places.h"
#include "app/run_plot_view.h"
#include "app/run_watch.h"
#include "core/atomic_file.h"
#include "core/live_pondons.h"
#include "core/run_csv.h"
#include "core/world_state.h"
#include "picture/png_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

ExportCommands::ExportCommands(QWidget* window, const corvanta::WorldState& world,
                               DialogService& dialogs, const PictureArea& picture,
                               const RunWatch& watch)
    : window_(window), world_(world), dialogs_(dialogs), picture_(picture), watch_(watch) {}

std::optional<std::string> ExportCommands::AskFile(const QString& caption, const QString& filter,
                                                   const QString& suffix) {
  return ChooseExportTarget(window_, world_, dialogs_, {caption, QString(), filter, suffix});
}

void ExportCommands::ExportPicture() {
  const auto file = AskFile(QStringLiteral("Export the picture"), QStringLiteral("PNG pictures (*.png)"),
                            QStringLiteral("png"));
  if (file) corvanta::picture::WritePng(*file, picture_.image(), corvanta::DeviceWait::Never);
}

void ExportCommands::ExportPlot(const RunPlotView& plot) {
  const auto file = AskFile(QStringLiteral("Export the plot"), QStringLiteral("PNG pictures (*.png)"),
                            QStringLiteral("png"));
  // Larger than the page, so that the numbers of the axes have room.
  if (file) corvanta::picture::WritePng(*file, plot.Render(kPlotExportSize), corvanta::DeviceWait::Never);
}

void ExportCommands::ExportRun() {
  const corvanta::RunRecord& record = watch_.Record();
  if (!record.Active()) {
    dialogs_.ShowInformation(window_, QStringLiteral("No run has been recorded since the last fresh start."));
    return;
  }
  const std::int64_t steps = record.Steps();
  int live = 0;
  for ([[maybe_unused]] const int i : corvanta::LivePondons(world_)) ++live;
  // Rows for each written step, at least 1 even with no live pondon. The interval offered below is
  // the total divided by kSaneRows and rounded up: 299,999 steps with 5 live pondons make 300,000
  // * 5 = 1,500,000 rows, so K starts at 2.
  const std::int64_t perRow = std::max(1, live);
  // Every step, unless that makes more than a sane number of rows.
  const std::int64_t every = std::max<std::int64_t>(1, ((steps + 1) * perRow + kSaneRows - 1) / kSaneRows);
  const auto chosen = dialogs_.AskCount(
      window_, QStringLiteral("Write the run's %1 steps every K steps. K:").arg(steps), every,
      std::max<std::int64_t>(1, steps));
  if (!chosen) return;
  // Step 0 is counted besides every K-th one: 299,999 steps at K = 2 give 149,999 + 1 = 150,000
  // written steps, or 750,000 rows for 5 pondons, below the limit that brings up the question.
  const std::int64_t rows = (steps / *chosen + 1) * perRow;
  if (rows > kSaneRows &&
      !dialogs_.AskYesNo(window_, QStringLiteral("The table will have about %1 rows (%2 MB). Write it?")
                                      .arg(rows)
                                      .arg(rows * 160 / 1'000'000)))
    return;
  const auto file = AskFile(QStringLiteral("Export the run as CSV"), QStringLiteral("CSV tables (*.csv)"),
                            QStringLiteral("csv"));
  if (!file) return;
  WriteReplayed(*file, *chosen);
}

void ExportCommands::WriteReplayed(const std::string& file, std::int64_t every) {
  const corvanta::RunRecord& record = watch_.Record();
  auto out = std::make_unique<corvanta::GrowingFile>(file, corvanta::DeviceWait::Never);
  std::atomic<std::int64_t> done{0};
  std::atomic<bool> cancel{false}, finished{false};
  // Written only by the worker and read after the join, so it needs no lock.
  std::exception_ptr failure;
  bool complete = false;
  // The record is not changed while the progress dialog holds the window.
  std::thread worker([&] {
    // An exception leaving the thread function would end the program, so each one is caught here
    // and carried across.
    try {
      complete = corvanta::WriteRunCsv(
          record, every, [&](std::string_view piece) { out->Append(piece); },
          [&](std::int64_t k) {
            done.store(k, std::memory_order_relaxed);
            return !cancel.load(std::memory_order_relaxed);
          });
      if (complete) out->Commit();
    } catch (...) {
      failure = std::current_exception();
    }
    // Set after success, cancel and failure alike, since the loop below ends on nothing else.
    finished.store(true);
  });
  {
    QProgressDialog progress(QStringLiteral("Writing the run ..."), QStringLiteral("Cancel"), 0, 1000, window_);
    progress.setObjectName(QStringLiteral("ExportRunProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    const double steps = static_cast<double>(std::max<std::int64_t>(1, record.Steps()));
    while (!finished.load()) {
      // The bar runs to 1000 whatever the run's length: 1,250 steps done of 5,000 put it at 250.
      progress.setValue(static_cast<int>(1000.0 * static_cast<double>(done.load()) / steps));
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      // Cancelling only raises the flag; the loop goes on until the worker has seen it at a
      // progress call and finished.
      if (progress.wasCanceled()) cancel.store(true);
      if (!finished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  worker.join();
  out.reset();  // a write not committed leaves nothing behind
  if (failure) std::rethrow_exception(failure);
}

