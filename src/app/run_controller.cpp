#include "app/run_controller.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <utility>

#include "app/error_guard.h"
#include "app/fitted_text.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/picture_area.h"
#include "app/reset_mark.h"
#include "app/scene_renderer.h"
#include "app/shape_widget.h"
#include "app/ui_style.h"
#include "core/palette.h"
#include "core/time_step.h"

namespace palette = corvanta::palette;

namespace {

// At most this often the picture and the listing are presented during a run.
constexpr qint64 kPresentIntervalMs = 16;

// The next count of the run's 32-bit counter (wraps like the machine does).
std::int32_t NextCount(std::int32_t counter) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1U);
}

}  // namespace

RunController::RunController(QWidget* window, corvanta::WorldState& world, DialogService& dialogs,
                             SceneRenderer& renderer, ListingModel& listing, Controls controls,
                             std::function<corvanta::Formula()> formula,
                             std::function<void(bool)> setImagesEnabled)
    : window_(window),
      world_(world),
      dialogs_(dialogs),
      renderer_(renderer),
      listing_(listing),
      ui_(controls),
      formula_(std::move(formula)),
      setImagesEnabled_(std::move(setImagesEnabled)) {}

void RunController::SetRunLook(bool running) {
  QStyle* style = window_->style();
  ui_.Go->setIcon(style->standardIcon(running ? QStyle::SP_DialogCancelButton
                                              : QStyle::SP_DialogOkButton));
  ui_.Go->setText(running ? QStringLiteral("Stop") : QStringLiteral("Go"));
  ui_.Go->setDefault(!running);
  ui_.ShapeRed->setFillColour(PaletteColour(running ? palette::Red : palette::Maroon));
  ui_.ShapeLime->setFillColour(PaletteColour(running ? palette::Green : palette::Lime));
  setImagesEnabled_(!running);
  ui_.Null00->setEnabled(!running);
}

void RunController::HoldPresentation(bool hold) {
  // Updates of a widget whose updates are off are dropped; turning them on
  // again asks for one repaint of the whole widget.
  if (ui_.Picture->updatesEnabled() == !hold) return;
  ui_.Picture->setUpdatesEnabled(!hold);
  ui_.VelonsTable->setUpdatesEnabled(!hold);  // with its headers and corner
  listing_.HoldNotices(hold);                 // releasing tells the views once
}

void RunController::Stop() {
  if (world_.StopRequested) return;
  SetRunLook(false);
  world_.StopRequested = true;
}

void RunController::GoClick() {
  if (!world_.StopRequested) {
    // A run is in progress (this click is handled between two of its steps).
    Stop();
    return;
  }
  SetRunLook(true);
  world_.StopRequested = false;
  ShowResetMark(*ui_.Null00, false);
  if (depth_ > 0) {
    // A Stop and this Go came between the same two steps: the run still on
    // the stack goes on, counting from StepCount as a new run would, instead
    // of a run inside it (a fast key repeat would nest them without end).
    resumed_ = true;
    return;
  }
  hooks_.Started();
  const bool finished = RunGuarded(window_, dialogs_, [&] { RunSteps(world_.StepCount); });
  if (!finished) {
    // A step failed: after the error box the window is stopped again.
    SetRunLook(false);
    world_.StopRequested = true;
  }
  if (depth_ == 0 && pendingClose_) window_->close();
}

void RunController::Step(std::int32_t count) {
  corvanta::AdvanceStep(world_, formula_(), *threads_);
  world_.StepCount = count;
  hooks_.Stepped();
  if (showTime_ != 0) SetFittedText(*ui_.LTime, QString::number(count));
  renderer_.DrawScene();
  if (ui_.ShowList->isChecked()) listing_.FillListing(world_);
}

void RunController::RunSteps(std::int32_t startCount) {
  std::int32_t counter = startCount;
  if (!threads_) threads_ = std::make_unique<corvanta::StepThreads>(corvanta::StepThreads::DefaultCount());
  // The steps' listing fills tell the views nothing; at a presentation (and
  // after the last step) the views hear once what changed.
  ++depth_;
  struct Leave {
    RunController* run;
    ~Leave() {
      --run->depth_;
      // The listing shows the values the run ended with, also when it was
      // not filled after every step.
      if (!run->ui_.ShowList->isChecked()) run->listing_.FillListing(run->world_);
      run->HoldPresentation(false);  // the last step always reaches the screen
      run->hooks_.Presented();
    }
  } leave{this};
  QElapsedTimer sincePresent;
  sincePresent.start();
  HoldPresentation(true);
  do {
    counter = NextCount(counter);
    Step(counter);
    if (sincePresent.elapsed() >= kPresentIntervalMs) {
      HoldPresentation(false);  // this step's picture and listing are painted now
      hooks_.Presented();
      QCoreApplication::processEvents();
      HoldPresentation(true);
      sincePresent.restart();
    } else {
      QCoreApplication::processEvents();
    }
    if (resumed_) counter = world_.StepCount;
    resumed_ = false;
  } while (!world_.StopRequested);
}

bool RunController::MayCloseNow() {
  if (depth_ == 0) {
    pendingClose_ = false;
    return true;
  }
  // Stop after the current step; GoClick closes the window when the run ends.
  world_.StopRequested = true;
  pendingClose_ = true;
  return false;
}
