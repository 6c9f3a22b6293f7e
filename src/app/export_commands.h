#pragma once
// File > Export Picture and File > Export Run as CSV: the picture as PNG at
// its pixel size, and the run's samples (positions and velocities at the
// sampled steps in the runner's CSV columns, then the three quantities of
// the Plot page) written through the safe write.

#include <QString>
#include <optional>
#include <string>

class DialogService;
class PictureArea;
class QWidget;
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
  void ExportRun();

 private:
  // The save dialog for an export, under the exports' one rule
  // (ChooseExportTarget); the chosen name, or nullopt.
  std::optional<std::string> AskFile(const QString& caption, const QString& filter, const QString& suffix);

  QWidget* window_;
  const corvanta::WorldState& world_;
  DialogService& dialogs_;
  const PictureArea& picture_;
  const RunWatch& watch_;
};

// The CSV of the run's samples: the runner's header and rows with the
// columns spread, smallest_distance, velocity_squares added.
std::string RunSamplesCsv(const RunWatch& watch);
