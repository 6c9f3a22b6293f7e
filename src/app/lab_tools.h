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
  // endRun: ends a run in progress as Stop does (the run controller's Stop).
  LabTools(QWidget* window, corvanta::WorldState& world, DialogService& dialogs, RunWatch& watch,
           FileCommands& files, SceneRenderer& renderer, RunPlotView& plot,
           std::function<void()> endRun);

  // Back to Start and Undo bring back one file's state whole: a run in
  // progress ends first (as Stop ends it), typed commentary not yet asked
  // about is asked about while the page is still its file's, then the world
  // comes back with its file name, its record (the filler bytes), the start
  // file naming what it named then, and the Commentary page of that file.

  // Run > Back to Start: the world as it was when Go was last pressed.
  void BackToStart();
  // Run > Revert to File: the current file loaded again, as Open does.
  void RevertToFile();
  // Run > Undo: the world before the last run, Open, editor or velocity reset.
  void Undo();
  // View > Fit: every live pondon inside the picture, a tenth of it free on every side,
  // and room for the slot numbers when they are shown and the trails when
  // they are on.
  void Fit(int pictureWidth, int pictureHeight);

  // A fresh world (Open, Show Images, New, a rewind): trails and samples
  // start again from it.
  void StartAfresh();


 private:
  void ShowRestored(const corvanta::WorldState& earlier);

  QWidget* window_;
  corvanta::WorldState& world_;
  DialogService& dialogs_;
  RunWatch& watch_;
  FileCommands& files_;
  SceneRenderer& renderer_;
  RunPlotView& plot_;
  std::function<void()> endRun_;
};
