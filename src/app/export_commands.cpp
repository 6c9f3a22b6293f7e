/*
 * Writes pictures, plot data, run tables and movies to files the user chooses. Pictures and plot
 * data are written at once, while tables and movies go to a worker thread, one at a time. For
 * those, the command asks its questions, fills a RunExport with copies of what the worker needs
 * and hands it to StartInBackground. runExport_ owns that job and marks an export as under way
 * until FinishReplayWrite takes it back on the window's thread. The output is committed or
 * finished only after a complete write that was not cancelled.
 */
#include "app/export_commands.h"

#include <QFutureWatcher>
#include <QImage>
#include <QProgressDialog>
#include <QPromise>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "app/dialog_service.h"
#include "app/error_guard.h"
#include "app/export_target.h"
#include "app/file_names.h"
#include "app/picture_area.h"
#include "app/program_places.h"
#include "app/run_plot_view.h"
#include "app/run_watch.h"
#include "core/atomic_file.h"
#include "core/export_name.h"
#include "core/plot_data_csv.h"
#include "core/run_csv.h"
#include "core/world_state.h"
#include "picture/png_file.h"
#include "picture/video_file.h"
#include "app/movie_export.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

// A run export under way: what its worker reads and writes lives here until
// the worker has ended.
struct ExportCommands::RunExport {
  corvanta::RunRecord Record;                // the run as it was when the export started
  std::unique_ptr<corvanta::GrowingFile> Out;                 // Export Run's table
  std::unique_ptr<corvanta::picture::VideoFile> Video;        // Export Movie's video
  // A copy taken at the start, so the worker does not read the live world while the window changes
  // it.
  corvanta::WorldState View;                                  // whose view the movie takes
  std::exception_ptr Failure;                // set by the worker, read once it has ended
  // Asked by Cancel or the window's end. (The future itself is never
  // cancelled: a cancelled future reports finished while its worker still runs.)
  std::atomic<bool> Cancel{false};
  std::unique_ptr<QProgressDialog> Progress;
  QFutureWatcher<void>* Watcher = nullptr;  // deleted later: it may be the one signalling
};

namespace {
// The progress dialog's range: per mille of the run's steps.
constexpr int kProgressRange = 1000;
}  // namespace

ExportCommands::ExportCommands(QWidget* window, const corvanta::WorldState& world,
                               DialogService& dialogs, const PictureArea& picture,
                               const RunWatch& watch)
    : window_(window), world_(world), dialogs_(dialogs), picture_(picture), watch_(watch) {
  // One thread is enough: a second run or movie export is turned away while runExport_ is set.
  writer_.setMaxThreadCount(1);
}

// The worker holds a bare pointer into runExport_, so it must have ended before the members go.
// Signals are cut first, so that finishing cannot call FinishReplayWrite on an object being
// destroyed. The flag then makes the worker stop at its next progress call, which keeps the wait
// short.
ExportCommands::~ExportCommands() {
  if (!runExport_) return;
  runExport_->Watcher->disconnect();
  runExport_->Cancel = true;
  runExport_->Watcher->waitForFinished();
  delete runExport_->Watcher;
}

// Suggests a name made from the current configuration's name, the tail and the suffix, then leaves
// the choice to ChooseExportTarget. The callers take nullopt as a silent end of the command.
std::optional<std::string> ExportCommands::AskFile(const QString& caption, const QString& filter,
                                                   const QString& suffix, const char* tail) {
  FileDialogSetup setup{caption, QString(), filter, suffix, QString()};
  setup.SuggestedName = QString::fromLocal8Bit(
      corvanta::ExportFileName(world_.CurrentFile, tail, suffix.toStdString()));
  return ChooseExportTarget(window_, world_, dialogs_, setup);
}

void ExportCommands::ExportPicture() {
  const auto file = AskFile(QStringLiteral("Export the picture"), QStringLiteral("PNG pictures (*.png)"),
                            QStringLiteral("png"), "");
  if (file) corvanta::picture::WritePng(*file, picture_.image(), corvanta::DeviceWait::Never);
}

void ExportCommands::ExportPlot(const RunPlotView& plot) {
  const auto file = AskFile(QStringLiteral("Export the plot"), QStringLiteral("PNG pictures (*.png)"),
                            QStringLiteral("png"), "-plot");
  // Larger than the page, so that the numbers of the axes have room.
  if (file) corvanta::picture::WritePng(*file, plot.Render(kPlotExportSize), corvanta::DeviceWait::Never);
}

void ExportCommands::ExportPlotData() {
  // The samples and the run record are separate: there can be samples to write while no record is
  // active, and the metadata then names only the source.
  const corvanta::RunSamples& samples = watch_.Samples();
  if (samples.Samples().empty()) {
    dialogs_.ShowInformation(window_, QStringLiteral("The plot has no samples yet: they start at Go or Step."));
    return;
  }
  const auto file = AskFile(QStringLiteral("Export the plot's data as CSV"), QStringLiteral("CSV tables (*.csv)"),
                            QStringLiteral("csv"), "-plot");
  if (!file) return;
  const corvanta::RunRecord& record = watch_.Record();
  corvanta::RunMetadata metadata;
  if (record.Active()) metadata = corvanta::RecordMetadata(record, world_.CurrentFile, samples.StepsPerSample());
  else metadata.Source = world_.CurrentFile;
  std::string lines = corvanta::RunMetadataLines(metadata);
  // Called with a position alone, erase removes everything from "# K:" to the end of the lines,
  // not just that one line.
  lines.erase(lines.find("# K:"));  // a sample's width says it instead
  const std::string text = corvanta::PlotDataCsv(samples, lines);
  corvanta::WriteFileSafely(*file, text, corvanta::DeviceWait::Never);
}

// Every question is asked before anything is opened, so a cancel at any of them leaves no file or
// job behind.
void ExportCommands::ExportRun() {
  if (runExport_) {
    dialogs_.ShowInformation(window_, QStringLiteral("The run is still being exported."));
    return;
  }
  const corvanta::RunRecord& record = watch_.Record();
  if (!record.Active()) {
    dialogs_.ShowInformation(window_, QStringLiteral("No run has been recorded since the last fresh start."));
    return;
  }
  // The K offered below is the row bound for every step divided by kSaneRows, rounded up: a bound
  // of two and a half times the limit offers 3, and one within the limit offers 1.
  const std::int64_t steps = record.Steps();
  // Every step, unless that makes more than a sane number of rows.
  const std::int64_t every =
      std::max<std::int64_t>(1, (corvanta::RunCsvRowBound(record, 1) + kSaneRows - 1) / kSaneRows);
  const auto chosen = dialogs_.AskCount(
      window_, QStringLiteral("Write the run's %1 steps every K steps. K:").arg(steps), every,
      std::max<std::int64_t>(1, steps));
  if (!chosen) return;
  // Counted again, because the user may have chosen a smaller K than the one offered. Only a table
  // over the limit needs the confirmation, whose size reckons 160 bytes a row: 1,000,000 rows are
  // shown as 160 MB.
  const std::int64_t rows = corvanta::RunCsvRowBound(record, *chosen);
  if (rows > kSaneRows &&
      !dialogs_.AskYesNo(window_, QStringLiteral("The table will have at most %1 rows (about %2 MB). Write it?")
                                      .arg(rows)
                                      .arg(rows * 160 / 1'000'000)))
    return;
  // The answer is an index into this list, so the order of the items must match the test for 1 in
  // the call below.
  const auto precision = dialogs_.AskChoice(
      window_, QStringLiteral("The numbers of the table:"),
      {QStringLiteral("15 significant digits"), QStringLiteral("Exact: 21 significant digits, read back bit for bit")},
      0);
  if (!precision) return;
  const auto file = AskFile(QStringLiteral("Export the run as CSV"), QStringLiteral("CSV tables (*.csv)"),
                            QStringLiteral("csv"), "-run");
  if (!file) return;
  StartReplayWrite(*file, *chosen,
                   *precision == 1 ? corvanta::CsvPrecision::Exact : corvanta::CsvPrecision::FifteenDigits);
}

void ExportCommands::StartReplayWrite(const std::string& file, std::int64_t every,
                                      corvanta::CsvPrecision precision) {
  // Until StartInBackground takes it over, the job belongs to this function: if opening the file
  // throws, the job is destroyed and runExport_ stays empty, so another export can start.
  auto job = std::make_unique<RunExport>();
  job->Record = watch_.Record();
  const corvanta::RunMetadata metadata = corvanta::RecordMetadata(job->Record, world_.CurrentFile, every);
  // Opened here: a file that cannot be written is this command's error.
  job->Out = std::make_unique<corvanta::GrowingFile>(file, corvanta::DeviceWait::Never);
  // The lambda runs after this function has returned, so it captures its settings by value and
  // reaches the record and the file through the job.
  StartInBackground(std::move(job), QStringLiteral("Writing the run ..."), QStringLiteral("ExportRunProgress"),
                    [every, precision, metadata](RunExport& work, const std::function<bool(std::int64_t)>& goOn) {
                      const bool complete = corvanta::WriteRunCsv(
                          work.Record, every, precision, metadata,
                          [&](std::string_view piece) { work.Out->Append(piece); }, goOn);
                      // Cancel is looked at once more, since it may be set after the writer's last
                      // call of goOn.
                      if (complete && !work.Cancel) work.Out->Commit();
                    });
}

void ExportCommands::ExportMovie(bool numbers) {
  if (runExport_) {
    dialogs_.ShowInformation(window_, QStringLiteral("The run is still being exported."));
    return;
  }
  const corvanta::RunRecord& record = watch_.Record();
  if (!record.Active()) {
    dialogs_.ShowInformation(window_, QStringLiteral("No run has been recorded since the last fresh start."));
    return;
  }
  // Looked for before the questions, so that nobody answers them for a movie that cannot be made.
  if (!corvanta::picture::FindVideoEncoder()) {
    dialogs_.ShowError(window_, QStringLiteral("Export Movie needs ffmpeg, which is not installed.\n"
                                               "On Debian: sudo apt install ffmpeg"));
    return;
  }
  const std::int64_t steps = record.Steps();
  // Steps plus one, because the starting state is a frame too. The division by kSaneFrames rounds
  // up, so one frame over the limit already offers K = 2.
  const std::int64_t every = std::max<std::int64_t>(1, (steps + 1 + kSaneFrames - 1) / kSaneFrames);
  const auto chosen = dialogs_.AskCount(
      window_,
      QStringLiteral("A frame of the run's %1 steps every K steps, %2 frames a second. K:")
          .arg(steps)
          .arg(kMovieFramesPerSecond),
      every, std::max<std::int64_t>(1, steps));
  if (!chosen) return;
  const auto file = AskFile(QStringLiteral("Export the run as a movie"),
                            QStringLiteral("Videos (*.mp4 *.webm)"), QStringLiteral("mp4"), "-run");
  if (!file) return;
  if (!corvanta::picture::VideoKindOf(*file)) {
    dialogs_.ShowError(window_, QStringLiteral("A movie is a .mp4 or a .webm file, not %1")
                                    .arg(QString::fromLocal8Bit(file->c_str())));
    return;
  }
  StartMovieWrite(*file, *chosen, numbers);
}

void ExportCommands::StartMovieWrite(const std::string& file, std::int64_t every, bool numbers) {
  auto job = std::make_unique<RunExport>();
  job->Record = watch_.Record();
  job->View = world_;
  // Taken once and used for both the encoder and the frames: the two must agree even if the
  // picture area is resized during the export.
  const QSize size = picture_.size();
  // Started here: ffmpeg missing or refusing the name is this command's error.
  job->Video = std::make_unique<corvanta::picture::VideoFile>(file, size.width(), size.height(),
                                                              kMovieFramesPerSecond);
  StartInBackground(std::move(job), QStringLiteral("Writing the movie ..."), QStringLiteral("ExportMovieProgress"),
                    [every, numbers, size](RunExport& work, const std::function<bool(std::int64_t)>& goOn) {
                      const bool complete =
                          AddRunFrames(work.Record, work.View, size, numbers, every, *work.Video, goOn);
                      if (complete && !work.Cancel) work.Video->Finish();
                    });
}

// Sets up the dialog and the watcher, stores the job, and only then starts the worker. write gets
// a function to call with the step reached; when that returns false, write has to stop.
void ExportCommands::StartInBackground(
    std::unique_ptr<RunExport> job, const QString& label, const QString& objectName,
    std::function<void(RunExport&, const std::function<bool(std::int64_t)>&)> write) {
  job->Progress = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, kProgressRange, window_);
  QProgressDialog& progress = *job->Progress;
  progress.setObjectName(objectName);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);  // shown only for an export that takes a while
  // By default the dialog resets and closes itself at its maximum, but the worker may still be
  // completing the file then. FinishReplayWrite closes it instead.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  job->Watcher = new QFutureWatcher<void>;
  QFutureWatcher<void>& watcher = *job->Watcher;
  QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, &progress, &QProgressDialog::setValue);
  // Stays valid when the unique_ptr moves into runExport_, as the job itself does not move.
  RunExport* work = job.get();
  QObject::connect(&progress, &QProgressDialog::canceled, &watcher, [work] { work->Cancel = true; });
  QObject::connect(&watcher, &QFutureWatcher<void>::finished, &watcher, [this] { FinishReplayWrite(); });

  const double steps = static_cast<double>(std::max<std::int64_t>(1, work->Record.Steps()));
  // Stored before the worker starts, because FinishReplayWrite takes the job from here. The
  // connections above are also made first, so that even a very short export is noticed.
  runExport_ = std::move(job);
  watcher.setFuture(QtConcurrent::run(&writer_, [work, steps, write = std::move(write)](QPromise<void>& promise) {
    promise.setProgressRange(0, kProgressRange);
    try {
      int shown = 0;
      write(*work, [&](std::int64_t k) {
        // Step 250 of 2000 gives 125 per mille. Only a changed value is reported, which spares the
        // window a signal for every step.
        const int now = static_cast<int>(kProgressRange * static_cast<double>(k) / steps);
        if (now != shown) promise.setProgressValue(shown = now);
        return !work->Cancel.load(std::memory_order_relaxed);
      });
    } catch (...) {
      // Kept in the job rather than in the future, so that the window's thread can show it once
      // the worker has ended.
      work->Failure = std::current_exception();
    }
  }));
}

void ExportCommands::FinishReplayWrite() {
  // Emptying runExport_ first lets a new export start even while the error box below is open and
  // running events.
  std::unique_ptr<RunExport> done = std::move(runExport_);
  // The watcher and the dialog may be in the middle of a call (a modal
  // dialog's setValue runs the events): deleted once it has returned.
  done->Watcher->deleteLater();
  done->Progress->hide();
  // release() gives up ownership, so that done.reset() does not delete the dialog at once.
  done->Progress.release()->deleteLater();
  // Copied out because the reset destroys the job, and the error is shown only after the
  // unfinished output is gone.
  const std::exception_ptr failure = done->Failure;
  done.reset();  // a write not committed leaves nothing behind
  // This runs from a signal, outside any command's guard, so the worker's exception is thrown
  // again inside one and does not reach Qt.
  if (failure) RunGuarded(window_, dialogs_, [&] { std::rethrow_exception(failure); });
}
