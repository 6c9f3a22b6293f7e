// Runs through the window (offscreen, with simulated clicks and keys between
// steps): the steps equal AdvanceStep, the run's look, commands during a run,
// an error in a step, closing during a run, the keys of Go and the dt field.
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <utility>

#include "app/run_controller.h"
#include "app/shape_widget.h"
#include "app/window_numbers.h"
#include "core/time_step.h"
#include "core/view.h"
#include "run_fixture.h"
#include "support/same_bits.h"

namespace {

const std::vector<TestPondon> kMoving = {
    {1, 0.6L, 0.1L, -0.2L, 0.0L, 0.1L, 0.0L, 0.3L, 0.8L},
    {2, -0.4L, -0.3L, 0.2L, 0.2L, 0.0L, -0.1L, -0.2L, 1.2L},
    {7, 0.1L, 0.5L, 0.4L, -0.1L, 0.0L, 0.2L, 0.5L, 0.6L},
};

class RunControlTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    UsePondons(kMoving);
    world_->TimeStep = 0.001L;
    Go()->setEnabled(true);
  }

  // The world after n steps of AdvanceStep under E.
  static corvanta::WorldState Stepped(corvanta::WorldState w, int n) {
    for (int i = 0; i < n; ++i) corvanta::AdvanceStep(w, corvanta::Formula::E);
    return w;
  }

  static void ExpectSameMotion(const corvanta::WorldState& got, const corvanta::WorldState& want) {
    for (int i = 1; i <= corvanta::MaxPondons; ++i) {
      EXPECT_EQ(got.Present[i], want.Present[i]) << i;
      EXPECT_TRUE(got.PosX[i] == want.PosX[i] && got.PosY[i] == want.PosY[i] &&
                  got.PosZ[i] == want.PosZ[i] && got.VelV[i] == want.VelV[i] &&
                  got.VelU[i] == want.VelU[i] && got.VelW[i] == want.VelW[i])
          << "slot " << i;
    }
  }

  // The look of a stopped (false) or running (true) window.
  void ExpectLook(bool running) {
    EXPECT_EQ(world_->StopRequested, !running);
    EXPECT_EQ(Go()->text(), running ? QStringLiteral("Stop") : QStringLiteral("Go"));
    EXPECT_EQ(Control<ShapeWidget>("ShapeLime")->fillColour(),
              running ? QColor(0, 128, 0) : QColor(0, 255, 0));
    EXPECT_EQ(Control<ShapeWidget>("ShapeRed")->fillColour(),
              running ? QColor(255, 0, 0) : QColor(128, 0, 0));
    EXPECT_EQ(Control<QToolButton>("Null00")->isEnabled(), !running);
    EXPECT_EQ(Control<QAction>("Velons1")->isEnabled(), !running);
    EXPECT_EQ(Control<QAction>("Spiral1")->isEnabled(), !running);
  }

  // The lime pixels the scene of w is drawn with.
  static std::set<std::pair<int, int>> ScenePixels(corvanta::WorldState w, QSize size) {
    corvanta::SlotArray<corvanta::FlagByte> drawable{};
    corvanta::ProjectScene(w, drawable);
    std::set<std::pair<int, int>> pixels;
    for (int i = 1; i <= corvanta::MaxPondons; ++i) {
      if (w.Present[i] == 0 || drawable[i] == 0) continue;
      if (w.ScreenX[i] >= 0 && w.ScreenY[i] >= 0 && w.ScreenX[i] < size.width() &&
          w.ScreenY[i] < size.height())
        pixels.emplace(w.ScreenX[i], w.ScreenY[i]);
    }
    return pixels;
  }
  std::set<std::pair<int, int>> PicturePixels() const {
    std::set<std::pair<int, int>> pixels;
    for (const QPoint& p : PixelsOf(kLimeRgb)) pixels.emplace(p.x(), p.y());
    return pixels;
  }
};

// A lamp as drawn: a circle of its smaller side (19 of 19 x 21), centred,
// filled with its colour inside a black outline, symmetric about the centre.
void ExpectLamp(ShapeWidget* lamp, QColor fill) {
  SCOPED_TRACE(lamp->objectName().toStdString());
  ASSERT_EQ(lamp->size(), QSize(19, 21));
  const QImage image = lamp->grab().toImage();
  ASSERT_EQ(image.size(), QSize(19, 21));
  const QRgb background = lamp->palette().color(QPalette::Window).rgb();
  const auto lit = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < 19 && y < 21 && image.pixel(x, y) != background;
  };
  int fills = 0;
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 19; ++x) {
      // Distance of the pixel's centre from the rectangle's centre (9.5, 10.5).
      const double r = std::hypot(x + 0.5 - 9.5, y + 0.5 - 10.5);
      EXPECT_EQ(lit(x, y), r <= 9.5) << x << "," << y;
      EXPECT_EQ(lit(x, y), lit(18 - x, 20 - y)) << x << "," << y;  // point symmetric
      EXPECT_EQ(lit(x, y), lit(y - 1, x + 1)) << x << "," << y;    // a circle, not an ellipse
      if (!lit(x, y)) continue;
      const bool edge = !lit(x - 1, y) || !lit(x + 1, y) || !lit(x, y - 1) || !lit(x, y + 1);
      EXPECT_EQ(QColor(image.pixel(x, y)), edge ? QColor(Qt::black) : fill) << x << "," << y;
      if (!edge) ++fills;
    }
  }
  EXPECT_GT(fills, 200);
}

TEST_F(RunControlTest, TheLampsAreCirclesInBothLooks) {
  ShowActive();
  auto* lime = Control<ShapeWidget>("ShapeLime");
  auto* red = Control<ShapeWidget>("ShapeRed");
  ExpectLamp(lime, QColor(0, 255, 0));
  ExpectLamp(red, QColor(128, 0, 0));
  bool running = false;
  Run([&] {
    if (!running) {
      ExpectLamp(lime, QColor(0, 128, 0));
      ExpectLamp(red, QColor(255, 0, 0));
      running = true;
    }
    StopAt(1)();
  });
  EXPECT_TRUE(running);
}

TEST_F(RunControlTest, RunsStepLikeAdvanceStepAndCountOnFromRunToRun) {
  ShowActive();
  const corvanta::WorldState start = *world_;
  bool lookChecked = false;
  Run([&] {
    if (!lookChecked) {
      ExpectLook(true);
      // The velocity reset does nothing during a run.
      form_->Null00Click();
      EXPECT_EQ(dialogs_.SaveCalls, 0);
      lookChecked = true;
    }
    StopAt(5)();
  });
  EXPECT_TRUE(lookChecked);
  ExpectLook(false);
  const int first = world_->StepCount;
  EXPECT_GE(first, 5);
  ExpectSameMotion(*world_, Stepped(start, first));
  EXPECT_EQ(Control<QLabel>("LTime")->text(), QStringLiteral("0"));  // the step display is off
  EXPECT_EQ(PicturePixels(), ScenePixels(*world_, form_->pictureImage().size()));

  // Go twice in a row: at least one step; the count goes on; the display
  // follows the count once it is switched on.
  QTest::mouseDClick(Control<QLabel>("LTime"), Qt::LeftButton);
  EXPECT_EQ(form_->showTime(), 1);
  Run([&] { QTest::mouseClick(Go(), Qt::LeftButton); });
  EXPECT_EQ(world_->StepCount, first + 1);
  EXPECT_EQ(Control<QLabel>("LTime")->text(), QString::number(first + 1));
  ExpectSameMotion(*world_, Stepped(start, first + 1));
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

// With all 48 slots live a step is shared out over the window's threads;
// the run gives the bits of the one-thread step.
TEST_F(RunControlTest, AFullWorldSharedOverThreadsStepsLikeAdvanceStep) {
  std::vector<TestPondon> full;
  for (int i = 1; i <= corvanta::MaxPondons; ++i)
    full.push_back({i, 0.3L * (i % 7) - 1, 0.25L * (i % 5) - 0.5L, 0.2L * (i % 3) - 0.2L, 0, 0, 0,
                    0.2L + i / 100.0L, 0.5L + (i % 4) / 8.0L});
  UsePondons(full);
  const corvanta::WorldState start = *world_;
  Run(StopAt(25));
  corvanta::WorldState expected = start;
  for (int i = 0; i < world_->StepCount; ++i) corvanta::AdvanceStep(expected, corvanta::Formula::E);
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, expected), "");
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(RunControlTest, APadClickDuringARunTurnsTheDrawing) {
  ShowActive();
  form_->viewSteps().AngleStep = 0.5L;
  const QSize size = form_->pictureImage().size();
  const auto unturned = ScenePixels(*world_, size);
  Run([&] {
    if (world_->StepCount == 2) QTest::mouseClick(Control<QToolButton>("VelTeta1"), Qt::LeftButton);
    StopAt(4)();
  });
  EXPECT_NE(world_->SceneAngles.Teta, 0.0L);
  const auto drawn = PicturePixels();
  EXPECT_EQ(drawn, ScenePixels(*world_, size));
  EXPECT_NE(drawn, unturned);
}

TEST_F(RunControlTest, OpenDuringARunContinuesWithTheOpenedState) {
  const QString file = Path("opened.zel");
  WriteConfig(file, kPair, 0.002L, 0.01L, 0);
  corvanta::WorldState opened;
  ASSERT_TRUE(corvanta::ReadConfigFile(opened, LocalFileName(file)));
  corvanta::RestoreConfig(opened);
  opened.PondonCount = corvanta::MaxPondons;

  std::int32_t openedAt = -1;
  Run([&] {
    if (openedAt < 0 && world_->StepCount >= 3) {
      openedAt = world_->StepCount;
      dialogs_.OpenAnswers.push_back(file);
      Control<QAction>("Open1")->trigger();
      EXPECT_EQ(world_->StepCount, 0);
      return;
    }
    if (openedAt >= 0) StopAt(4)();
  });
  ASSERT_GE(openedAt, 3);
  // The count is the world's: Open set it to 0 and the run counted on from there.
  const int after = world_->StepCount;
  EXPECT_GE(after, 4);
  EXPECT_LT(after, openedAt + 4);
  ExpectSameMotion(*world_, Stepped(opened, after));
  EXPECT_EQ(world_->TimeStep, 0.002L);
}

// Between two steps the listing holds what the last step left, while "Show
// Listing" is checked; unchecked, it keeps what it held until the run ends,
// and shows the values in force once the run has ended or the box is ticked.
TEST_F(RunControlTest, TheListingFollowsEveryStepWhileShowListingIsChecked) {
  auto* showList = Control<QCheckBox>("ShowList");
  ASSERT_TRUE(showList->isChecked());
  form_->FillListing();
  const QString atStart = Cell(3, 7);
  int checkedSteps = 0;
  Run([&] {
    EXPECT_EQ(Cell(3, 7), RealText(world_->PosX[7])) << "step " << world_->StepCount;
    EXPECT_EQ(Cell(5, 2), RealText(world_->PosZ[2])) << "step " << world_->StepCount;
    ++checkedSteps;
    StopAt(4)();
  });
  EXPECT_GE(checkedSteps, 3);
  ASSERT_NE(Cell(3, 7), atStart);

  showList->setChecked(false);
  const QString stopped = Cell(3, 7);
  const std::int32_t from = world_->StepCount;
  Run([&] {
    EXPECT_EQ(Cell(3, 7), stopped) << "step " << world_->StepCount;
    StopAt(from + 3)();
  });
  EXPECT_EQ(Cell(3, 7), RealText(world_->PosX[7]));  // the run's last values
  EXPECT_NE(Cell(3, 7), stopped);

  // Ticked again, the listing shows what is in force now.
  world_->PosX[7] = 0.75L;
  QTest::mouseClick(showList, Qt::LeftButton);
  ASSERT_TRUE(showList->isChecked());
  EXPECT_EQ(Cell(3, 7), QStringLiteral("0.75"));
  world_->PosX[7] = 0.5L;
  QTest::mouseClick(showList, Qt::LeftButton);  // unticking fills nothing
  EXPECT_EQ(Cell(3, 7), QStringLiteral("0.75"));
}

// At the Fastest speed a step is drawn and listed only before a presentation
// or before an event is handled, and the trails take every step: at every
// presentation of a run without events the picture (trails and points,
// pixel for pixel) and the listing are those of a run with an event after
// every step, which draws every step.
TEST_F(RunControlTest, AtTheFastestSpeedThePictureAndListingAreThoseOfDrawingEveryStep) {
  ShowActive();
  Control<QAction>("Trails1")->setChecked(true);
  form_->TrailsClick();
  const corvanta::WorldState start = *world_;
  const auto listing = [&] {
    QString text;
    for (int row = 0; row <= corvanta::MaxPondons; ++row)
      for (int column = 0; column < 6; ++column) text += Cell(column, row) + QLatin1Char('\t');
    return text;
  };
  struct Seen {
    std::int32_t Step;
    QImage Picture;
    QString Listing;
  };
  std::vector<Seen> presented;
  RunController& run = form_->runController();
  const RunController::Hooks hooks = run.CurrentHooks();
  RunController::Hooks seeing = hooks;
  seeing.Presented = [&] {
    hooks.Presented();
    presented.push_back({world_->StepCount, form_->pictureImage().copy(), listing()});
  };
  run.SetHooks(seeing);
  constexpr int kSteps = 25000;  // within what Run takes for a run that stops
  run.RunCount(kSteps);  // no event of its own between the steps
  run.SetHooks(hooks);
  ASSERT_EQ(world_->StepCount, kSteps);
  ASSERT_GE(presented.size(), 3u) << "too few presentations to compare";
  EXPECT_LT(presented.size(), kSteps / 2u) << "most steps should go unpresented";

  // Again from the start, with an event between every two steps.
  *world_ = start;
  Control<QAction>("Trails1")->setChecked(false);
  form_->TrailsClick();
  Control<QAction>("Trails1")->setChecked(true);
  form_->TrailsClick();
  std::size_t next = 0;
  int compared = 0;
  const auto compare = [&] {
    while (next < presented.size() && presented[next].Step < world_->StepCount) ++next;
    if (next == presented.size() || presented[next].Step != world_->StepCount) return;
    const Seen& s = presented[next++];
    SCOPED_TRACE("step " + std::to_string(s.Step));
    EXPECT_EQ(listing(), s.Listing);
    const QImage& drawn = form_->pictureImage();
    ASSERT_EQ(drawn.size(), s.Picture.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) differing += drawn.pixel(x, y) != s.Picture.pixel(x, y);
    EXPECT_EQ(differing, 0);
    ++compared;
  };
  Run([&] {
    compare();
    StopAt(presented.back().Step)();
  });
  compare();  // the last, after the run
  EXPECT_GE(compared, static_cast<int>(presented.size()) - 1);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(RunControlTest, AnErrorInAStepEndsTheRunInTheStoppedLook) {
  UsePondons({{1, 0.25L, 0.25L, 0.25L}, {2, 0.25L, 0.25L, 0.25L}});  // one place
  world_->StepCount = 9;
  bool stepsRan = false;
  Run([&] { stepsRan = true; });
  EXPECT_FALSE(stepsRan);
  // The box says what the step said, ln 0 divides by zero, and names the pair.
  ASSERT_EQ(dialogs_.Errors,
            QStringList{QStringLiteral("Floating point division by zero (pondons 1 and 2)")});
  ExpectLook(false);
  EXPECT_EQ(world_->StepCount, 9);
  EXPECT_EQ(world_->PosX[1], 0.25L);

  // The next Go starts a run again.
  UsePondons(kMoving);
  Run(StopAt(10));
  EXPECT_GE(world_->StepCount, 10);
}

TEST_F(RunControlTest, ClosingDuringARunStopsAfterTheStepAndCloses) {
  for (const char* how : {"close", "Exit"}) {
    SCOPED_TRACE(how);
    Restart();
    UsePondons(kMoving);
    Go()->setEnabled(true);
    ShowActive();
    std::int32_t closedAt = -1;
    Run([&] {
      if (closedAt >= 0) {
        ADD_FAILURE() << "a step after the close";
        return;
      }
      if (world_->StepCount < 2) return;
      closedAt = world_->StepCount;
      if (QByteArray(how) == "close") form_->close();
      else Control<QAction>("Exit1")->trigger();
      EXPECT_TRUE(form_->isVisible());  // closes when the run has ended
    });
    EXPECT_EQ(world_->StepCount, closedAt);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(dialogs_.Errors.isEmpty());
    EXPECT_EQ(dialogs_.SaveCalls, 0);
  }
}

TEST_F(RunControlTest, EnterPressesGoWhileStoppedAndEscWhileRunning) {
  ShowActive();
  auto* edit = Control<QLineEdit>("EditDT");
  auto* comment = Control<QPlainTextEdit>("Comment");

  // The memo uses Enter itself.
  comment->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return comment->hasFocus(); }, 1000));
  comment->setPlainText(QStringLiteral("a"));
  comment->moveCursor(QTextCursor::End);
  const auto noRun = [&] {
    ADD_FAILURE() << "a run started";
    world_->StopRequested = true;
  };
  Run(noRun, [&] { QTest::keyClick(comment, Qt::Key_Return); });
  EXPECT_EQ(world_->StepCount, 0);
  EXPECT_EQ(comment->toPlainText(), QStringLiteral("a\n"));

  // Esc does nothing while stopped; Enter in the dt field starts; Esc stops.
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
  Run(noRun, [&] { QTest::keyClick(edit, Qt::Key_Escape); });
  EXPECT_EQ(world_->StepCount, 0);
  Run([&] {
        QTest::keyClick(edit, Qt::Key_Return);  // no second run, no stop
        if (world_->StepCount >= 3) QTest::keyClick(edit, Qt::Key_Escape);
      },
      [&] { QTest::keyClick(edit, Qt::Key_Return); });
  EXPECT_GE(world_->StepCount, 3);
  ExpectLook(false);
}

// Esc and Enter a thousand times between two steps (a fast key repeat): a
// Stop and a Go between the same two steps resume the run on the stack, so
// runs never nest; the run counts on as before.
TEST_F(RunControlTest, StopAndGoBetweenTwoStepsResumeTheRun) {
  ShowActive();
  int deepest = 0;
  std::int32_t repeatedAt = -1, countAfter = -1;
  Run([&] {
    deepest = std::max(deepest, form_->runDepth());
    if (repeatedAt < 0 && world_->StepCount >= 2) {
      repeatedAt = world_->StepCount;
      for (int i = 0; i < 1000; ++i) {
        for (int key : {Qt::Key_Escape, Qt::Key_Return})
          QCoreApplication::postEvent(form_.get(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
      }
      return;
    }
    if (repeatedAt >= 0 && countAfter < 0) {
      countAfter = world_->StepCount;
      ExpectLook(true);
      return;
    }
    if (countAfter >= 0) StopAt(countAfter + 3)();
  });
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(form_->runDepth(), 0);
  EXPECT_EQ(countAfter, repeatedAt + 1);  // counting went on from the run's count
  ExpectLook(false);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(RunControlTest, LeavingTheDtFieldSetsTheTimeStepOrReportsTheText) {
  ShowActive();
  auto* edit = Control<QLineEdit>("EditDT");
  auto* comment = Control<QPlainTextEdit>("Comment");
  struct Case {
    QLocale::Language Language;
    const char* Text;
    corvanta::Real TimeStep;  // in force afterwards
    bool Error;
  };
  const Case cases[] = {
      {QLocale::English, "0.5", 0.5L, false},   {QLocale::English, "", 0.5L, true},
      {QLocale::English, "-", 0.5L, true},      {QLocale::English, "-2,5", 0.5L, true},
      {QLocale::German, "1.5", 0.5L, true},     {QLocale::German, "1,5", 1.5L, false},
      {QLocale::English, "1E-5", 1e-5L, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    QLocale::setDefault(QLocale(c.Language));
    dialogs_.Errors.clear();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
    edit->setText(QString::fromLatin1(c.Text));
    comment->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return comment->hasFocus(); }, 1000));
    EXPECT_EQ(world_->TimeStep, c.TimeStep);
    ASSERT_EQ(dialogs_.Errors.size(), c.Error ? 1 : 0);
    if (c.Error) {
      // The box names the field; the field shows the step in force again.
      EXPECT_EQ(dialogs_.Errors[0], QStringLiteral("dt: '%1' is not a valid floating point value")
                                        .arg(QLatin1String(c.Text)));
      EXPECT_EQ(edit->text(), RealText(c.TimeStep));
    } else {
      EXPECT_EQ(edit->text(), QString::fromLatin1(c.Text));
    }
  }
}

// Enter in the dt field takes the typed step, as leaving the field does,
// and then presses Go: the run's steps use the new step.
TEST_F(RunControlTest, EnterInTheDtFieldTakesTheStepThenRuns) {
  ShowActive();
  auto* edit = Control<QLineEdit>("EditDT");
  const corvanta::WorldState start = *world_;
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("0.125"));
  Run(StopAt(3), [&] { QTest::keyClick(edit, Qt::Key_Return); });
  EXPECT_EQ(world_->TimeStep, 0.125L);
  ASSERT_GE(world_->StepCount, 3);
  corvanta::WorldState expected = start;
  expected.TimeStep = 0.125L;
  ExpectSameMotion(*world_, Stepped(expected, world_->StepCount));
  EXPECT_TRUE(dialogs_.Errors.isEmpty());

  // A step that is no number: the box, the field shows the step in force,
  // and no run starts.
  const std::int32_t count = world_->StepCount;
  edit->setFocus();  // Go took it when the run was stopped
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
  edit->clear();
  QTest::keyClicks(edit, QStringLiteral("-"));
  Run([&] { ADD_FAILURE() << "a run started"; world_->StopRequested = true; },
      [&] { QTest::keyClick(edit, Qt::Key_Return); });
  EXPECT_EQ(dialogs_.Errors,
            QStringList{QStringLiteral("dt: '-' is not a valid floating point value")});
  EXPECT_EQ(edit->text(), QStringLiteral("0.125"));
  EXPECT_EQ(world_->StepCount, count);
  ExpectLook(false);

  // During a run Enter takes the step too, and neither stops nor restarts.
  edit->setText(QStringLiteral("0.125"));
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
  bool typed = false;
  Run(
      [&] {
        if (!typed) {
          edit->setText(QStringLiteral("0.0625"));
          QTest::keyClick(edit, Qt::Key_Return);
          EXPECT_EQ(world_->TimeStep, 0.0625L);
          typed = true;
        }
        StopAt(count + 5)();
      },
      [&] { Go()->click(); });  // the focus stays in the field
  EXPECT_TRUE(typed);
  EXPECT_GE(world_->StepCount, count + 5);
}

// The step counter grows with its text: after twenty thousand steps every
// digit lies inside the label, and the label inside the control panel.
TEST_F(RunControlTest, TheStepCounterShowsEveryDigit) {
  ShowActive();
  UsePondons({{7, 0.5L, 0, 0}});  // one pondon: the steps are cheap
  world_->TimeStep = 0;
  Control<QCheckBox>("ShowList")->setChecked(false);
  auto* label = Control<QLabel>("LTime");
  const QRect designed = label->geometry();
  EXPECT_EQ(designed, QRect(168, 8, 9, 16));
  form_->LTimeDblClick();
  const auto fits = [&](const QString& text) {
    const QRect inside = label->contentsRect();
    const int needed = label->fontMetrics().horizontalAdvance(text);
    EXPECT_EQ(label->text(), text);
    EXPECT_LE(needed, inside.width()) << text.toStdString();
    EXPECT_LE(label->fontMetrics().height(), inside.height());
    EXPECT_EQ(label->pos(), designed.topLeft());
    EXPECT_LE(label->geometry().right(), Control<QWidget>("Panel1")->contentsRect().right());
  };
  Run(StopAt(19990));
  ASSERT_GE(world_->StepCount, 19990);
  fits(QString::number(world_->StepCount));
  // The widest count of all, "-2147483648", once the counter wraps.
  world_->StepCount = std::numeric_limits<std::int32_t>::max() - 1;
  Run([&] {
    if (world_->StepCount < 0) QTest::mouseClick(Go(), Qt::LeftButton);
  });
  ASSERT_EQ(world_->StepCount, std::numeric_limits<std::int32_t>::min());
  fits(QString::number(world_->StepCount));
  // Open sets it back to "0", at its designed size.
  const QString file = Path("zero.zel");
  WriteConfig(file, kPair, 0.5L, 0.25L, 0);
  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  fits(QStringLiteral("0"));
  EXPECT_EQ(label->width(), std::max(9, label->sizeHint().width()));
}

}  // namespace
