#include "app/run_controller.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <cmath>
#include <utility>

#include "app/error_guard.h"
#include "app/fitted_text.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/picture_area.h"
#include "app/reset_mark.h"
#include "app/scene_renderer.h"
#include "app/shape_widget.h"
#include "app/status_text.h"
#include "app/ui_style.h"
#include "app/window_numbers.h"
#include "core/palette.h"
#include "core/run_step.h"

namespace palette = corvanta::palette;

namespace {

// At most this often the picture and the listing are presented during a run
// at the Fastest speed.
constexpr qint64 kPresentIntervalMs = 16;

// A limited speed that fell this far behind (a modal dialog held the run)
// takes up its pace from now instead of catching up at once.
constexpr qint64 kBehindNs = 250'000'000;

// A figure of the status bar: three significant digits.
QString ShortRealText(corvanta::Real v) { return QLocale().toString(static_cast<double>(v), 'g', 3); }

// While it lives, `before` is called before any event of the application
// is handled.
class DrawBeforeEvents : public QObject {
 public:
  explicit DrawBeforeEvents(std::function<void()> before) : before_(std::move(before)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~DrawBeforeEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
  DrawBeforeEvents(const DrawBeforeEvents&) = delete;
  DrawBeforeEvents& operator=(const DrawBeforeEvents&) = delete;

 protected:
  bool eventFilter(QObject*, QEvent*) override {
    before_();
    return false;
  }

 private:
  std::function<void()> before_;
};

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
  // The listing repaints only on its notices: releasing tells the views once
  // what the fills changed, and the grid repaints the cells whose text that
  // changed.
  listing_.HoldNotices(hold);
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
  StartRun(-1);
}

void RunController::RunCount(std::int64_t count) {
  if (count < 1) return;
  if (!world_.StopRequested) {
    stepsLeft_ = count;  // the run in progress goes on for count steps more
    return;
  }
  StartRun(count);
}

void RunController::StartRun(std::int64_t count) {
  stepsLeft_ = count;
  SetRunLook(true);
  world_.StopRequested = false;
  ShowResetMark(*ui_.Null00, false);
  if (depth_ > 0) {
    // A Stop and this Go came between the same two steps: the run still on
    // the stack goes on, counting from StepCount as it always does, instead
    // of a run inside it (a fast key repeat would nest them without end).
    return;
  }
  hooks_.Started();
  const bool finished = RunGuarded(window_, dialogs_, [&] { RunSteps(world_.StepCount); });
  if (!finished) {
    // A step failed: after the error box the window is stopped again.
    SetRunLook(false);
    world_.StopRequested = true;
  }
  stepsLeft_ = -1;
  if (depth_ == 0 && pendingClose_) window_->close();
}

void RunController::StepOnce() {
  if (!world_.StopRequested || depth_ > 0) return;  // Go's Stop first
  EnsureThreads();
  hooks_.SingleStep();
  Step();
  if (!ui_.ShowList->isChecked()) listing_.FillListing(world_);
  Present();
}

void RunController::EnsureThreads() {
  if (!threads_) threads_ = std::make_unique<corvanta::StepThreads>(corvanta::StepThreads::DefaultCount());
}

void RunController::UseThreads(int count) {
  threads_ = std::make_unique<corvanta::StepThreads>(count, false);
  threads_->UseThreads(count);
}

void RunController::Step() {
  const corvanta::Formula f = formula_();
  if (threads_) hooks_.OnStepThreads(threads_->Pool(), threads_->LastCount());
  const auto before = [&] { hooks_.BeforeStep(f); };
  corvanta::RunOneStep(world_, f, threads_.get(), stepper_, corvanta::SideWork(before));
  if (const auto back = return_.AfterStep(world_)) {
    returned_ = back;
    returnedAt_ = world_.StepCount;
  }
  hooks_.Stepped(f);
  if (drawLater_) {
    renderer_.TrackStep();  // the trails take every step
    drawingBehind_ = true;
    return;
  }
  DrawStep();
}

void RunController::DrawStep() {
  drawingBehind_ = false;  // first: an event the drawing sends does not draw again
  renderer_.DrawScene();
  if (ui_.ShowList->isChecked()) listing_.FillListing(world_);
}

void RunController::ChooseIntegrator(corvanta::Integrator kind, corvanta::Real tolerance) {
  if (kind == stepper_.Kind() && tolerance == stepper_.Tolerance()) return;
  stepper_.Choose(kind, tolerance);
  ShowStepStatus();
}

void RunController::ChoosePrecision(corvanta::StepPrecision precision) {
  if (precision == stepper_.Precision()) return;
  stepper_.ChoosePrecision(precision);
  ShowStepStatus();
}

void RunController::ReverseVelocities(const corvanta::WorldState* runStart) {
  if (runStart != nullptr)
    return_.Reversed(*runStart, world_);
  else
    return_.Cancel();
  returned_.reset();
  corvanta::ReverseVelocities(world_);
  renderer_.DrawScene();
  listing_.FillListing(world_);
  ShowStepStatus();
}

QString RunController::StepStatusText() const {
  QString text = QStringLiteral("Step %1    t = %2").arg(QString::number(world_.StepCount), TimeText(world_.SimulatedTime));
  if (stepper_.Precision() == corvanta::StepPrecision::Double)
    text += QStringLiteral("    double precision");
  using corvanta::Integrator;
  if (stepper_.Kind() != Integrator::Euler) {
    text += QStringLiteral("    %1").arg(QLatin1String(corvanta::IntegratorName(stepper_.Kind())));
    if (stepper_.Kind() == Integrator::Adaptive)
      text += QStringLiteral(": step %1, %2 rejected")
                  .arg(ShortRealText(stepper_.NextStepSize(world_, formula_())),
                       QString::number(stepper_.RejectedSteps()));
  }
  // The return is shown until the world is counted back before it.
  if (returned_ && world_.StepCount >= returnedAt_) {
    text += QStringLiteral("    back after %1 steps: |\u0394x| %2").arg(QString::number(returned_->Steps),
                                                                       ShortRealText(returned_->Largest));
    if (!std::isnan(static_cast<double>(returned_->Relative)))
      text += QStringLiteral(" (%1 of |x\u2080|)").arg(ShortRealText(returned_->Relative));
  }
  return text;
}

void RunController::CatchUpDrawing() {
  if (drawingBehind_) DrawStep();
}

void RunController::ShowStepStatus() {
  if (showTime_ != 0) SetFittedText(*ui_.LTime, QString::number(world_.StepCount));
  if (ui_.StepStatus != nullptr) ui_.StepStatus->setText(StepStatusText());
}

void RunController::Present() {
  ShowStepStatus();
  HoldPresentation(false);  // this step's picture and listing are painted now
  hooks_.Presented();
}

void RunController::WaitForNextStep() {
  for (;;) {
    QCoreApplication::processEvents();
    if (world_.StopRequested || speed_ == Fastest) return;
    const qint64 now = pace_.nsecsElapsed();
    if (now - nextDueNs_ > kBehindNs) nextDueNs_ = now;
    if (now >= nextDueNs_) return;
    const qint64 rest = nextDueNs_ - now;
    if (rest > 2'000'000) {
      // The events of the wait run here: a Stop ends the run after it.
      QEventLoop wait;
      QTimer::singleShot(static_cast<int>(rest / 1'000'000) - 1, Qt::PreciseTimer, &wait, &QEventLoop::quit);
      wait.exec();
    } else {
      QThread::usleep(static_cast<unsigned long>(rest / 1000));
    }
  }
}

void RunController::RunSteps(std::int32_t startCount) {
  world_.StepCount = startCount;
  EnsureThreads();
  // The steps' listing fills tell the views nothing; at a presentation (and
  // after the last step) the views hear once what changed.
  ++depth_;
  struct Leave {
    RunController* run;
    ~Leave() {
      --run->depth_;
      run->drawLater_ = false;
      run->CatchUpDrawing();
      // The listing shows the values the run ended with, also when it was
      // not filled after every step.
      if (!run->ui_.ShowList->isChecked()) run->listing_.FillListing(run->world_);
      run->Present();  // the last step always reaches the screen
    }
  } leave{this};
  const DrawBeforeEvents drawBeforeEvents([this] { CatchUpDrawing(); });
  QElapsedTimer sincePresent;
  sincePresent.start();
  pace_.start();
  nextDueNs_ = 0;
  do {
    // At the Fastest speed a step is drawn only when it is presented or
    // when an event is about to be handled (whatever that reads or shows is
    // as after every step); at a limited speed every step.
    drawLater_ = speed_ == Fastest;
    if (drawLater_) HoldPresentation(true);
    Step();
    if (stepsLeft_ > 0 && --stepsLeft_ == 0) {
      // Run Steps is done: the Stopped look, as Stop gives it.
      SetRunLook(false);
      world_.StopRequested = true;
    }
    if (speed_ != Fastest) {
      CatchUpDrawing();
      Present();  // every step is drawn on the screen
      nextDueNs_ += 1'000'000'000 / speed_;
      WaitForNextStep();
      sincePresent.restart();
    } else if (sincePresent.elapsed() >= kPresentIntervalMs) {
      CatchUpDrawing();
      Present();
      QCoreApplication::processEvents();
      sincePresent.restart();
    } else {
      QCoreApplication::processEvents();
    }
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
