// Runs: the Go button, the run loop, the step display and the time-step field.
//
// A run steps on the window's thread and lets pending events run after every
// step, so every other command works between two steps. Each step draws the
// scene into the picture's image and fills the listing model; what reaches
// the screen is presented at most at the display's rate and always after the
// last step, so painting does not throttle the run.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "app/decimal_separator.h"
#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/main_window.h"
#include "app/picture_area.h"
#include "app/shape_widget.h"
#include "app/ui_style.h"
#include "core/time_step.h"

namespace {

const QColor kLime(0, 255, 0);
const QColor kMaroon(128, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

// At most this often the picture and the listing are presented during a run.
constexpr qint64 kPresentIntervalMs = 16;

// The next count of the run's 32-bit counter (wraps like the machine does).
std::int32_t NextCount(std::int32_t counter) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1U);
}

}  // namespace

void TMainForm::SetRunLook(bool running) {
  if (running) {
    Go->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    Go->setText(QStringLiteral("Stop"));
    Go->setDefault(false);
    ShapeRed->setFillColour(kRed);
    ShapeLime->setFillColour(kGreen);
  } else {
    Go->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    Go->setText(QStringLiteral("Go"));
    Go->setDefault(true);
    ShapeRed->setFillColour(kMaroon);
    ShapeLime->setFillColour(kLime);
  }
  SetImagesEnabled(!running);
  Null00->setEnabled(!running);
}

void TMainForm::HoldPresentation(bool hold) {
  // Updates of a widget whose updates are off are dropped; turning them on
  // again asks for one repaint of the whole widget.
  if (picture_->updatesEnabled() == !hold) return;
  picture_->setUpdatesEnabled(!hold);
  VelonsTable->setUpdatesEnabled(!hold);  // with its headers and corner
  listing_->HoldNotices(hold);            // releasing tells the views once
}

void TMainForm::GoClick() {
  if (world_.StopRequested != 1) {
    // A run is in progress (this click is handled between two of its steps).
    SetRunLook(false);
    world_.StopRequested = 1;
    return;
  }
  SetRunLook(true);
  world_.StopRequested = 0;
  Null00->setText(QStringLiteral("0"));
  SetColour(Null00, QPalette::ButtonText, kMaroon);
  const bool finished = RunGuarded(this, dialogs_, [&] { RunSteps(world_.StepCount); });
  if (!finished) {
    // A step failed: after the error box the window is stopped again.
    SetRunLook(false);
    world_.StopRequested = 1;
  }
  if (runDepth_ == 0 && pendingClose_) close();
}

void TMainForm::RunSteps(std::int32_t startCount) {
  std::int32_t counter = startCount;
  // The steps' listing fills tell the views nothing; at a presentation (and
  // after the last step) the views hear once what changed.
  ++runDepth_;
  struct Leave {
    TMainForm* form;
    ~Leave() {
      --form->runDepth_;
      // The last step always reaches the screen.
      form->HoldPresentation(false);
    }
  } leave{this};
  QElapsedTimer sincePresent;
  sincePresent.start();
  HoldPresentation(true);
  do {
    counter = NextCount(counter);
    corvanta::AdvanceStep(world_, CurrentFormula());
    world_.StepCount = counter;
    if (ShowTime != 0) LTime->setText(QString::number(counter));
    DrawScene();
    if (ShowList->isChecked()) FillListing();
    if (sincePresent.elapsed() >= kPresentIntervalMs) {
      HoldPresentation(false);  // this step's picture and listing are painted now
      QCoreApplication::processEvents();
      HoldPresentation(true);
      sincePresent.restart();
    } else {
      QCoreApplication::processEvents();
    }
  } while (world_.StopRequested != 1);
}

void TMainForm::LTimeDblClick() { ShowTime = static_cast<corvanta::Flag>(1 - ShowTime); }

void TMainForm::EditDTExit() {
  world_.TimeStep = FieldValue(EditDT->text());
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (runDepth_ > 0) {
    // Stop after the current step; GoClick closes the window when the run ends.
    world_.StopRequested = 1;
    pendingClose_ = true;
    event->ignore();
    return;
  }
  pendingClose_ = false;
  QMainWindow::closeEvent(event);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // Keys reach the window only when the focused control did not use them.
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool escape = key == Qt::Key_Escape;
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    const bool stopped = world_.StopRequested == 1;
    if ((enter && stopped) || (escape && !stopped)) {
      if (Go->isEnabled()) Go->click();
      event->accept();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}
