// The Run menu's steps and speeds: Step (F10) and Run Steps make Go's
// steps (the runner's bytes), the world's StepCount numbers every step
// (also after a restore during a run), a limited speed stops within a step,
// the record of a run with changes replays to the run, the speed stays
// chosen, and the status bar sits below the designed client area.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <string>

#include "app/main_form_controls.h"
#include "app/recent_files.h"
#include "app/run_watch.h"
#include "app/status_text.h"
#include "app/window_numbers.h"
#include "core/run_record.h"
#include "run_fixture.h"
#include "support/run_program.h"
#include "support/same_bits.h"

namespace {

using corvanta::WorldState;

class LabRunTest : public RunTest {
 protected:
  // Opens a file of kPair with dt 0.005.
  QString OpenPair() {
    const QString file = Path("pair.zel");
    WriteConfig(file, kPair, 0.005L, 0.01L, 0);
    dialogs_.OpenAnswers.push_back(file);
    form_->Open1Click();
    return file;
  }

  // The bytes Save As writes now.
  QByteArray SavedBytes(const char* name) {
    dialogs_.SaveAnswers.push_back(Path(name));
    form_->Saveas1Click();
    return ReadBytes(Path(name));
  }

  // The bytes corvanta-run -n steps -o writes for the file.
  QByteArray RunnerBytes(const QString& file, int steps) {
    corvanta::test::TestFolder scratch;
    const auto run = corvanta::test::RunProgram(
        CORVANTA_RUN_PATH, {"-q", "-n", std::to_string(steps), "-o", scratch / "out.zel", LocalFileName(file)},
        scratch);
    EXPECT_EQ(run.Code, 0) << run.Err;
    return QByteArray::fromStdString(corvanta::test::ReadBytes(scratch / "out.zel"));
  }

  QString Status() const { return Control<StatusText>("StepStatus")->text(); }
};

TEST_F(LabRunTest, StepThreeTimesAndRunStepsAreTheRunnersSteps) {
  const QString file = OpenPair();
  auto* step = Control<QAction>("Step1");
  ASSERT_TRUE(step->isEnabled());
  for (int i = 0; i < 3; ++i) step->trigger();
  EXPECT_EQ(world_->StepCount, 3);
  EXPECT_EQ(Status(), QStringLiteral("Step 3    t = 0.015"));
  EXPECT_TRUE(world_->StopRequested);
  EXPECT_EQ(SavedBytes("three.zel"), RunnerBytes(file, 3));
  // The three steps are one record, from the world before the first.
  EXPECT_EQ(form_->runWatch().Record().Steps(), 3);

  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  dialogs_.CountAnswers.push_back(1000);
  QTimer watchdog;  // a run that would not end at its count fails instead of hanging
  watchdog.setInterval(0);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    if (world_->StepCount > 1100 && world_->StopRequested == 0) {
      ADD_FAILURE() << "Run Steps did not stop at its count";
      QTest::mouseClick(Go(), Qt::LeftButton);
    }
  });
  watchdog.start();
  Control<QAction>("RunSteps1")->trigger();
  watchdog.stop();
  EXPECT_EQ(dialogs_.CountQuestions.size(), 1);
  EXPECT_EQ(world_->StepCount, 1000);
  EXPECT_TRUE(world_->StopRequested);
  EXPECT_EQ(Go()->text(), QStringLiteral("Go"));  // the Stopped look
  EXPECT_EQ(form_->runDepth(), 0);
  EXPECT_EQ(SavedBytes("thousand.zel"), RunnerBytes(file, 1000));

  // Where Go is disabled (the figure), so are Step and Run Steps.
  form_->Spiral1Click();
  EXPECT_FALSE(step->isEnabled());
  EXPECT_FALSE(Control<QAction>("RunSteps1")->isEnabled());
  EXPECT_FALSE(Control<QAction>("ReverseVelocities1")->isEnabled());
}

// From step 7, Back to Start during a run ends the run and brings back
// step 7; the next step is step 8, by Go and by Step alike.
TEST_F(LabRunTest, BackToStartDuringARunNumbersTheNextStepFromTheRestoredCount) {
  OpenPair();
  Run(StopAt(7));
  ASSERT_EQ(world_->StepCount, 7);
  int restoredAt = -1;
  Run([&] {
    if (restoredAt < 0 && world_->StepCount >= 12) {
      form_->BackToStartClick();
      restoredAt = world_->StepCount;
    }
  });
  EXPECT_EQ(restoredAt, 7);
  EXPECT_TRUE(world_->StopRequested);
  Control<QAction>("Step1")->trigger();
  EXPECT_EQ(world_->StepCount, 8);
  form_->BackToStartClick();  // step 8's start is the world at step 7 again
  int first = -1;
  Run([&] {
    if (first < 0) first = world_->StepCount;
    QTest::mouseClick(Go(), Qt::LeftButton);
  });
  EXPECT_EQ(first, 8);
}

TEST_F(LabRunTest, ALimitedSpeedStopsWithinOneStepAndIsRemembered) {
  OpenPair();
  form_->ChooseSpeed(10, true);
  EXPECT_TRUE(Control<QAction>("Speed10")->isChecked());
  EXPECT_EQ(RecentFiles(StartPath()).RunSpeed(), 10);
  std::int32_t stoppedAt = -1;
  Run([&] {
    if (stoppedAt < 0 && world_->StepCount >= 2) {
      stoppedAt = world_->StepCount;
      QTest::mouseClick(Go(), Qt::LeftButton);
    }
  });
  EXPECT_EQ(world_->StepCount, stoppedAt);  // no step after the Stop
  EXPECT_EQ(Status(), QStringLiteral("Step %1    t = %2").arg(stoppedAt).arg(RealText(world_->SimulatedTime)));
  // A new start of the program chooses it again; a speed the menu does not
  // have is Fastest.
  Restart();
  EXPECT_EQ(form_->runSpeed(), 10);
  form_->ChooseSpeed(77, true);
  EXPECT_EQ(form_->runSpeed(), 0);
  EXPECT_TRUE(Control<QAction>("SpeedFastest")->isChecked());
}

// The formula and dt changed during the run: the record's replay is the
// run, bit for bit, and the simulated time adds up the dt of each step.
TEST_F(LabRunTest, TheRecordOfARunWithChangesReplaysToTheRun) {
  OpenPair();
  auto* dt = Control<QLineEdit>("EditDT");
  Run([&] {
    if (world_->StepCount == 5) Control<QRadioButton>("PPondons")->setChecked(true);
    if (world_->StepCount == 9) {
      dt->setText(RealText(0.0025L));
      form_->EditDTExit();
    }
    if (world_->StepCount == 11) form_->Null00Click();  // disabled in a run: nothing
    StopAt(15)();
  });
  const corvanta::RunRecord& record = form_->runWatch().Record();
  ASSERT_EQ(record.Steps(), world_->StepCount);
  EXPECT_EQ(record.Changes().size(), 2u);
  WorldState replayed;
  corvanta::ReplayRun(record, replayed, [](std::int64_t, const WorldState&) { return true; });
  EXPECT_EQ(corvanta::test::FirstDifference(replayed, *world_), "");
  EXPECT_EQ(replayed.StepCount, world_->StepCount);
  EXPECT_TRUE(corvanta::test::SameBits(replayed.SimulatedTime, world_->SimulatedTime));
  EXPECT_NEAR(static_cast<double>(world_->SimulatedTime), 9 * 0.005 + (world_->StepCount - 9) * 0.0025, 1e-15);
}

// The status bar keeps the designed client area as it is; a new count on it
// repaints its line and lays nothing out again (a relayout of the window at
// every presentation slowed a run by some per cent).
TEST_F(LabRunTest, TheStatusBarAddsBelowTheDesignedClientArea) {
  OpenPair();  // Step acts where Go can: on pondons
  EXPECT_EQ(form_->centralWidget()->size(), QSize(kMainClientWidth, kMainClientHeight));
  EXPECT_TRUE(form_->statusBar()->isVisibleTo(form_.get()));
  EXPECT_EQ(Status(), QStringLiteral("Step 0    t = 0"));
  QCoreApplication::processEvents();
  struct LayoutRequests : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      Count += e->type() == QEvent::LayoutRequest;
      return false;
    }
  } requests;
  form_->installEventFilter(&requests);
  form_->statusBar()->installEventFilter(&requests);
  for (int k = 0; k < 3; ++k) {
    Control<QAction>("Step1")->trigger();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Step 3    t = "))) << Status().toStdString();
  EXPECT_EQ(requests.Count, 0);
  EXPECT_EQ(form_->centralWidget()->size(), QSize(kMainClientWidth, kMainClientHeight));
}

}  // namespace
