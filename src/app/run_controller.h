#pragma once
// Runs: the Go button, the run loop, the run look of the window and the
// step display.
//
// A run steps on the window's thread and lets pending events run after every
// step, so every other command works between two steps, a second Go click
// included (it stops the run after its current step). At a limited speed
// each step draws the scene into the picture's image, fills the listing
// model and is presented, and the run waits between steps with the window's
// events running. At the Fastest speed what reaches the screen is presented
// at most at the display's rate and always after the last step, so painting
// does not throttle the run; and a step is drawn and listed only before a
// presentation or before an event is handled (the trails take every step),
// so whatever is shown or read is what drawing after every step gives.
//
// The world's StepCount is the one count of the steps: the loop reads it
// before every step (RunOneStep), so a command between two steps that sets
// it (New, Open, Back to Start) numbers the next step.
//
// Go's run, Step and Run Steps all step through one Stepper, under the
// integrator Run > Integrator chooses; what it keeps between steps holds
// only while the world is the one its last step left.

#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/formula.h"
#include "core/integrators/stepper.h"
#include "core/return_check.h"
#include "core/step_threads.h"
#include "core/world_state.h"

class DialogService;
class ListingModel;
class ListingView;
class PictureArea;
class StatusText;
class QCheckBox;
class QString;
class QLabel;
class QPushButton;
class QToolButton;
class QStatusBar;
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
    StatusText* StepStatus;  // on the status bar: the step count and the simulated time
  };

  // Steps per second of Run > Speed; Fastest is no limit.
  static constexpr int Fastest = 0;

  // formula: the one the radio buttons choose, read once per step.
  // setImagesEnabled: the Show Images menu with its shortcuts on or off.
  RunController(QWidget* window, corvanta::WorldState& world, DialogService& dialogs,
                SceneRenderer& renderer, ListingModel& listing, Controls controls,
                std::function<corvanta::Formula()> formula,
                std::function<void(bool)> setImagesEnabled);

  // Who hears of a run: Started when Go starts one (not when it resumes
  // one), SingleStep before Step's one step, BeforeStep and Stepped around
  // every step (Go's and Step's) with the formula it uses, Presented when
  // the picture reaches the screen and when a run ends. BeforeStep is called
  // during the step, on this thread, before the step changes the world and
  // while the step's other threads work (in time this thread would wait for
  // them): it may read the world but not change it.
  struct Hooks {
    std::function<void()> Started = [] {};
    std::function<void()> SingleStep = [] {};  // Step (F10) is about to step
    // Before a step, on the window's thread with the step's threads idle:
    // work that is worth spreading over them (the pool, and how many of its
    // threads the last step used).
    std::function<void(corvanta::WorkerPool&, int)> OnStepThreads = [](corvanta::WorkerPool&, int) {};
    // During the step, as its side work: the window's thread would wait for
    // the others there.
    std::function<void(corvanta::Formula)> BeforeStep = [](corvanta::Formula) {};
    std::function<void(corvanta::Formula)> Stepped = [](corvanta::Formula) {};
    std::function<void()> Presented = [] {};
  };
  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  const Hooks& CurrentHooks() const { return hooks_; }

  // Go: starts a run, or stops the one in progress.
  void GoClick();
  // Stop: a run in progress ends after its current step, the window in its
  // stopped look at once, as the Go button's Stop does; nothing when no run
  // is in progress.
  void Stop();
  // The run loop, StepCount set to the given count first; returns when a
  // stop is asked for (or a Run Steps count is done). Throws the error of a
  // failed step.
  void RunSteps(std::int32_t startCount);
  // Run > Step: one step while stopped, as Go's (same bits), drawn,
  // listed, counted and presented. Nothing while running.
  void StepOnce();
  // Run > Run Steps: a run of count steps at the chosen speed that ends in
  // the Stopped look; Stop ends it earlier. count >= 1.
  void RunCount(std::int64_t count);

  // Run > Speed: steps per second, or Fastest.
  int Speed() const { return speed_; }
  void SetSpeed(int stepsPerSecond) { speed_ = stepsPerSecond; }

  // Run > Integrator: the integrator (and adaptive's tolerance) of the
  // steps from the next one on. Choosing the one in force keeps what the
  // stepper keeps; another starts it afresh (the rejected steps from 0).
  void ChooseIntegrator(corvanta::Integrator kind, corvanta::Real tolerance);
  // Run > Precision: the program's 80 bits or double (the fast path for
  // exploring) from the next step on; the status bar names double while it
  // is in force.
  void ChoosePrecision(corvanta::StepPrecision precision);
  const corvanta::Stepper& CurrentStepper() const { return stepper_; }
  // A run's record starts here: the next step computes afresh, as a replay
  // of the record does from its start.
  void ForgetKept() { stepper_.Forget(); }

  // Run > Reverse Velocities: every live velocity negated. runStart is the
  // world the run began from (nullptr: none); once the run is as many steps
  // past the reversal as the reversal was past runStart, the status bar
  // shows how far the positions are from runStart's.
  void ReverseVelocities(const corvanta::WorldState* runStart);

  // The step count and t on the status bar, the integrator where it is not
  // euler (adaptive: its step size and rejected steps), the last return's
  // distance, and LTime while ShowTime.
  void ShowStepStatus();
  // The status bar's text, as ShowStepStatus sets it.
  QString StepStatusText() const;
  bool Running() const { return depth_ > 0; }
  int Depth() const { return depth_; }

  // A close while running stops the run and closes the window when it has
  // ended; false then, and the close must wait. True when not running.
  bool MayCloseNow();

  // From the next step on, every step on exactly `count` threads of a pool
  // of its own, in place of the adapting pool the first run makes (for
  // comparing the run with the step alone on the same threads).
  void UseThreads(int count);
  // The steps' threads; null before the first step.
  corvanta::StepThreads* Threads() { return threads_.get(); }

  // LTime follows StepCount during a run (toggled by a double click on it).
  corvanta::FlagByte ShowTime() const { return showTime_; }
  void ToggleShowTime() { showTime_ = static_cast<corvanta::FlagByte>(1 - showTime_); }

 private:
  // Go's caption and kind, the lamps, Show Images and Null00.
  void SetRunLook(bool running);
  // Picture and listing reach the screen at most at the display rate.
  void HoldPresentation(bool hold);
  // One pass of the loop: the step and its count, the picture and the
  // listing (with drawLater_, only the trails; the rest waits for
  // CatchUpDrawing).
  void Step();
  // The picture and the listing of the world as it is.
  void DrawStep();
  // DrawStep, if a step has not been drawn.
  void CatchUpDrawing();
  // The window's events run once; at a limited speed they run on until the
  // next step is due (nextDueNs_ on pace_) or a stop is asked for. A run
  // fallen behind by more than kBehindNs starts its timing again from now
  // instead of stepping at once to catch up.
  void WaitForNextStep();
  // The status, then the picture and the listing reach the screen.
  void Present();
  // Go from the Stopped look: a run of count steps, or -1 for no count.
  void StartRun(std::int64_t count);
  void EnsureThreads();

  QWidget* window_;
  corvanta::WorldState& world_;
  DialogService& dialogs_;
  SceneRenderer& renderer_;
  ListingModel& listing_;
  Controls ui_;
  std::function<corvanta::Formula()> formula_;
  std::function<void(bool)> setImagesEnabled_;
  int depth_ = 0;              // RunSteps calls in progress: 0 or 1
  bool pendingClose_ = false;  // the window closes when the outermost run ends
  corvanta::FlagByte showTime_ = 0;
  int speed_ = Fastest;
  std::int64_t stepsLeft_ = -1;  // of a Run Steps run; -1 without a count
  QElapsedTimer pace_;           // since the run began, for a limited speed
  qint64 nextDueNs_ = 0;         // when the next step is due, on pace_
  Hooks hooks_;
  bool drawLater_ = false;      // a run at the Fastest speed: steps drawn when shown
  bool drawingBehind_ = false;  // the last step is not drawn yet
  // The threads the steps share, made at the first run.
  std::unique_ptr<corvanta::StepThreads> threads_;
  corvanta::Stepper stepper_;  // the chosen integrator, and what it keeps between steps
  corvanta::ReturnCheck return_;  // a reversal waiting for its return
  // The last return's distance, shown while the world is not rewound before it.
  std::optional<corvanta::ReturnDistance> returned_;
  std::int32_t returnedAt_ = 0;  // the step it was measured after
};
