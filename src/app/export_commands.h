#pragma once
// File > Export Picture, Export Plot, Export Run as CSV and Export Movie:
// the picture as PNG at its pixel size, the Plot page as it is drawn, and
// the run's record replayed into CSV every K steps (core/run_csv.h) or into
// a video through ffmpeg (app/movie_export.h). The run is written in
// the background (Qt Concurrent) from a copy of its record taken when the
// export starts, so the window goes on meanwhile; a window-modal progress
// dialog shows how far it is and can cancel it. A cancelled or failed export
// leaves no file behind; a failure is shown in the error box when the
// export ends. One run export at a time.

#include <QSize>
#include <QThreadPool>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/table_text.h"

class DialogService;
class PictureArea;
class QWidget;
class RunPlotView;
class RunWatch;

namespace corvanta {
struct WorldState;
}

class ExportCommands {
 public:
  // The dialogs open in the current file's folder, as Save As does.
  ExportCommands(QWidget* window, const corvanta::WorldState& world, DialogService& dialogs,
                 const PictureArea& picture, const RunWatch& watch);
  // A run export still writing is cancelled, and waited for: its file is
  // not left behind.
  ~ExportCommands();

  void ExportPicture();
  void ExportPlot(const RunPlotView& plot);
  // The Plot page's samples as CSV (core/plot_data_csv.h).
  void ExportPlotData();
  // The record replayed every K steps, in 15 digits or exact (21), with
  // the run's `#` lines at the top.
  void ExportRun();
  // The run replayed as a video; numbers: the slot numbers beside the
  // points, as the picture shows them.
  void ExportMovie(bool numbers);
  // Whether a run export (CSV or movie) is writing.
  bool ExportingRun() const { return runExport_ != nullptr; }

  // Export Run offers every step up to this many rows, and asks before writing more.
  static constexpr std::int64_t kSaneRows = 1'000'000;
  // Export Movie offers a frame every step, unless that makes more frames than this (a minute).
  static constexpr std::int64_t kSaneFrames = 1500;
  // The size Export Plot draws the plot at.
  static constexpr QSize kPlotExportSize{900, 560};

 private:
  // The save dialog for an export, under the exports' one rule
  // (ChooseExportTarget), suggesting the configuration's name with `tail`
  // ("ring-run.csv") in its folder; the chosen name, or nullopt.
  std::optional<std::string> AskFile(const QString& caption, const QString& filter, const QString& suffix,
                                     const char* tail);
  // The replay written to file, every K-th step, in the background.
  void StartReplayWrite(const std::string& file, std::int64_t every, corvanta::CsvPrecision precision);
  // The replay written as a movie, in the background.
  void StartMovieWrite(const std::string& file, std::int64_t every, bool numbers);
  // Starts job's write on the worker with its progress dialog (label,
  // objectName); write(job, goOn) runs there, goOn(k) after step k says
  // whether to go on.
  struct RunExport;
  void StartInBackground(std::unique_ptr<RunExport> job, const QString& label, const QString& objectName,
                         std::function<void(RunExport&, const std::function<bool(std::int64_t)>&)> write);
  // The background write has ended: the file and the progress dialog go
  // (an uncommitted file leaves nothing), a failure is shown.
  void FinishReplayWrite();

  QWidget* window_;
  const corvanta::WorldState& world_;
  DialogService& dialogs_;
  const PictureArea& picture_;
  const RunWatch& watch_;
  std::unique_ptr<RunExport> runExport_;  // the run export writing, if any
  QThreadPool writer_;                    // its one thread, of its own
};
