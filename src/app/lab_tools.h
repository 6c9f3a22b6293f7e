#pragma once
// The tools of the Run menu and their companions: Back to Start, Revert to
// File and Undo, which bring an earlier world back bit for bit; Fit to
// window; and the run's watch, which remembers what they need and what the
// Plot page draws. Each command ends with the window in line again.

#include <functional>

class DialogService;
class FileCommands;
class QWidget;
class RunPlotView;
class RunWatch;
class SceneRenderer;

namespace corvanta {
struct WorldState;
}

class LabTools {
 public:
  LabTools(QWidget* window, corvanta::WorldState& world, DialogService& dialogs, RunWatch& watch,
           FileCommands& files, SceneRenderer& renderer, RunPlotView& plot);

  // Run > Back to Start: the world as it was when Go was last pressed.
  void BackToStart();
  // Run > Revert to File: the current file loaded again, as Open does.
  void RevertToFile();
  // Run > Undo: the world before the last run, Open, editor or velocity reset.
  void Undo();
  // View > Fit: every live pondon inside the picture, with a small margin.
  void Fit(int pictureWidth, int pictureHeight);

  // A fresh world (Open, Show Images, New, a rewind): trails and samples
  // start again from it.
  void StartAfresh();

  static constexpr int FitMargin = 8;

 private:
  void ShowRestored(const corvanta::WorldState& earlier);

  QWidget* window_;
  corvanta::WorldState& world_;
  DialogService& dialogs_;
  RunWatch& watch_;
  FileCommands& files_;
  SceneRenderer& renderer_;
  RunPlotView& plot_;
};
