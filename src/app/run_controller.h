#pragma once
// Runs: the Go button, the run loop, the run look of the window and the
// step display.
//
// A run steps on the window's thread and lets pending events run after every
// step, so every other command works between two steps, a second Go click
// included (it stops the run after its current step). Each step draws the
// scene into the picture's image and fills the listing model; what reaches
// the screen is presented at most at the display's rate and always after the
// last step, so painting does not throttle the run.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "core/formula.h"
#include "core/step_threads.h"
#include "core/world_state.h"

class DialogService;
class ListingModel;
class ListingView;
class PictureArea;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class SceneRenderer;
class ShapeWidget;

class RunController {
 public:
  // The controls a run reads or keeps in line.
  struct Controls {
    QPushButton* Go;
    ShapeWidget* ShapeLime;
    ShapeWidget* ShapeRed;
    QToolButton* Null00;
    QLabel* LTime;
    QCheckBox* ShowList;
    PictureArea* Picture;
    ListingView* VelonsTable;
  };

  // formula: the one the radio buttons choose, read once per step.
  // setImagesEnabled: the Show Images menu with its shortcuts on or off.
  RunController(QWidget* window, corvanta::WorldState& world, DialogService& dialogs,
                SceneRenderer& renderer, ListingModel& listing, Controls controls,
                std::function<corvanta::Formula()> formula,
                std::function<void(bool)> setImagesEnabled);

  // Who hears of a run: Started when Go starts one (not when it resumes
  // one), Stepped after every step, Presented when the run's picture
  // reaches the screen and when the run ends.
  struct Hooks {
    std::function<void()> Started = [] {};
    std::function<void()> Stepped = [] {};
    std::function<void()> Presented = [] {};
  };
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // Go: starts a run, or stops the one in progress.
  void GoClick();
  // Stop: a run in progress ends after its current step, the window in its
  // stopped look at once, as the Go button's Stop does; nothing when no run
  // is in progress.
  void Stop();
  // The run loop from the given count; returns when a stop is asked for.
  // Throws the error of a failed step.
  void RunSteps(std::int32_t startCount);
  bool Running() const { return depth_ > 0; }
  int Depth() const { return depth_; }

  // A close while running stops the run and closes the window when it has
  // ended; false then, and the close must wait. True when not running.
  bool MayCloseNow();

  // LTime follows StepCount during a run (toggled by a double click on it).
  corvanta::Flag ShowTime() const { return showTime_; }
  void ToggleShowTime() { showTime_ = static_cast<corvanta::Flag>(1 - showTime_); }

 private:
  // Go's caption and kind, the lamps, Show Images and Null00.
  void SetRunLook(bool running);
  // Picture and listing reach the screen at most at the display rate.
  void HoldPresentation(bool hold);
  // One pass of the loop: the step, the counter, the picture and the listing.
  void Step(std::int32_t count);

  QWidget* window_;
  corvanta::WorldState& world_;
  DialogService& dialogs_;
  SceneRenderer& renderer_;
  ListingModel& listing_;
  Controls ui_;
  std::function<corvanta::Formula()> formula_;
  std::function<void(bool)> setImagesEnabled_;
  int depth_ = 0;              // RunSteps calls in progress: 0 or 1
  bool resumed_ = false;       // a Go between two steps resumed the run
  bool pendingClose_ = false;  // the window closes when the outermost run ends
  corvanta::Flag showTime_ = 0;
  Hooks hooks_;
  // The threads the steps share, made at the first run.
  std::unique_ptr<corvanta::StepThreads> threads_;
};
