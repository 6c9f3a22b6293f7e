#pragma once
// File > Export Picture, Export Plot and Export Run as CSV: the picture as
// PNG at its pixel size, the Plot page as it is drawn, and the run's record
// replayed on a worker thread into CSV every K steps (core/run_csv.h), with
// a progress dialog that can cancel it; a cancelled or failed export leaves
// no file behind.

#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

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

  void ExportPicture();
  void ExportPlot(const RunPlotView& plot);
  void ExportRun();

  // Export Run offers every step up to this many rows, and asks before writing more.
  static constexpr std::int64_t kSaneRows = 1'000'000;
  // The size Export Plot draws the plot at.
  static constexpr QSize kPlotExportSize{900, 560};

 private:
  // The save dialog for an export, under the exports' one rule
  // (ChooseExportTarget); the chosen name, or nullopt.
  std::optional<std::string> AskFile(const QString& caption, const QString& filter, const QString& suffix);
  // The replay written to file, every K-th step.
  void WriteReplayed(const std::string& file, std::int64_t every);

  QWidget* window_;
  const corvanta::WorldState& world_;
  DialogService& dialogs_;
  const PictureArea& picture_;
  const RunWatch& watch_;
};
