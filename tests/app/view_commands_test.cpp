// The view commands in both display modes: the rotation pad, zoom, the
// track bar, pan and centring (also from a text field), mouse drags, the
// spin, numbering, resize and paint.
#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>

#include "app/listing_model.h"
#include "app/listing_view.h"
#include "app/picture_area.h"
#include "core/figures.h"
#include "core/view.h"
#include "window_fixture.h"

using corvanta::Angles;
using corvanta::Real;

namespace {

// Puts the window's world into a known state, issues a command as a click, key, mouse event or
// direct handler call, then compares the world's angles, scale and shifts, or the drawn pixels,
// with values worked out by hand. In pondon mode a turn adds up in SceneAngles and leaves the
// model alone; in figure mode it rewrites the stored points, and FigureAngles holds the turn that
// each further tick or paint applies again. The two setup helpers choose the mode, and UsePondons
// also resets angles, scale and pan, so a loop that calls it starts each case afresh. Expected
// figures come from turning a copy of the world taken before the command.
class ViewCommandsTest : public WindowTest {
 protected:
  // The angles are zeroed after the click, so the next turn is made up of just what the test puts
  // there.
  void FigureMode() {
    form_->Spiral1Click();
    world_->FigureAngles = Angles{};
  }
  void PondonMode() { UsePondons({{1, 0.5L, 0.25L, -0.75L}, {2, -1, 0, 0.5L}}); }

  // The stored figure turned once by the matrix of the angles.
  static corvanta::WorldState Turned(const corvanta::WorldState& before, const Angles& a) {
    // Works on a copy, so the caller's snapshot stays usable for further turns. Points are
    // numbered from 1.
    corvanta::WorldState w = before;
    const corvanta::RotationMatrix m = corvanta::MakeRotationMatrix(a);
    for (int k = 1; k <= corvanta::SpiralPointCount; ++k) {
      // All three new coordinates are computed before any is stored; writing FigX[k] first would
      // feed a turned x into y and z.
      const corvanta::Point3 r = corvanta::RotatePoint(m, w.FigX[k], w.FigY[k], w.FigZ[k]);
      w.FigX[k] = r.X;
      w.FigY[k] = r.Y;
      w.FigZ[k] = r.Z;
    }
    return w;
  }

  // The comparison is exact, with no tolerance, so Turned has to do the same arithmetic as the
  // window, rounding included.
  void ExpectFigure(const corvanta::WorldState& expected) {
    for (int k = 1; k <= corvanta::SpiralPointCount; ++k) {
      EXPECT_EQ(world_->FigX[k], expected.FigX[k]) << k;
      EXPECT_EQ(world_->FigY[k], expected.FigY[k]) << k;
      EXPECT_EQ(world_->FigZ[k], expected.FigZ[k]) << k;
    }
  }
};

// One pad button: its object name, the angle it changes as a pointer to member, and the direction.
// The same table serves both modes.
struct PadCase {
  const char* Button;
  Real Angles::*Angle;
  int Sign;
};

// The signs are not uniform: for Teta and Psi the name ending in 1 is the plus button, for Phi it
// is the minus button.
const PadCase kPad[] = {
    {"VelTeta", &Angles::Teta, -1}, {"VelTeta1", &Angles::Teta, +1},
    {"VelPsi", &Angles::Psi, -1},   {"VelPsi1", &Angles::Psi, +1},
    {"VelPhi", &Angles::Phi, +1},   {"VelPhi1", &Angles::Phi, -1},
};

TEST_F(ViewCommandsTest, PadButtonsTurnTheSceneByOneStep) {
  for (const PadCase& c : kPad) {
    PondonMode();
    world_->SceneAngles.Psi = 0.125L;  // the other components stay as they are
    const Angles before = world_->SceneAngles;
    QTest::mouseClick(Control<QToolButton>(c.Button), Qt::LeftButton);
    Angles expected = before;
    // Starting from Teta = 0, VelTeta gives 0 + (-1) * 0.01 = -0.01. Comparing whole Angles
    // afterwards also shows that Psi kept its 0.125.
    expected.*c.Angle = before.*c.Angle + c.Sign * 0.01L;
    EXPECT_EQ(world_->SceneAngles, expected) << c.Button;
    EXPECT_EQ(world_->FigureAngles, Angles{}) << c.Button;
    // The picture shows the new orientation.
    corvanta::WorldState w = *world_;
    corvanta::SlotArray<corvanta::FlagByte> drawable{};
    // Projects a copy taken after the click, so it uses the new angles and writes its screen
    // positions without touching the window's world.
    corvanta::ProjectScene(w, drawable);
    EXPECT_EQ(Pixel(w.ScreenX[2], w.ScreenY[2]), kLimeRgb) << c.Button;
    EXPECT_EQ(world_->FigX[1], 0.5L);  // the model is not moved
  }
  // Teta - then Teta + returns to the former angle.
  PondonMode();
  world_->SceneAngles.Teta = 0.3L;
  form_->VelTetaClick();
  form_->VelTeta1Click();
  // Subtracting and adding 0.01 need not cancel exactly in floating point, hence a tolerance here.
  EXPECT_NEAR(static_cast<double>(world_->SceneAngles.Teta), 0.3, 1e-15);
}

// A held arrow repeats its step after 400 ms, then every 50 ms; a click
// (above) stays one step. The stop button does not repeat.
TEST_F(ViewCommandsTest, AHeldPadArrowRepeatsItsStep) {
  for (const char* name : {"VelTeta", "VelTeta1", "VelPsi", "VelPsi1", "VelPhi", "VelPhi1", "VelBack",
                           "VelForvard"}) {
    auto* arrow = Control<QToolButton>(name);
    EXPECT_TRUE(arrow->autoRepeat()) << name;
    EXPECT_EQ(arrow->autoRepeatDelay(), 400) << name;
    EXPECT_EQ(arrow->autoRepeatInterval(), 50) << name;
  }
  EXPECT_FALSE(Control<QToolButton>("VelStop")->autoRepeat());

  ShowActive();
  PondonMode();
  auto* arrow = Control<QToolButton>("VelTeta1");
  // Counts the steps from the angle itself. Rounding to the nearest whole number keeps small
  // summing errors from losing a step: 0.04 counts as 4.
  const auto steps = [&] { return std::lround(static_cast<double>(world_->SceneAngles.Teta) / 0.01); };
  QElapsedTimer held;
  held.start();
  QTest::mousePress(arrow, Qt::LeftButton);
  QTest::qWait(200);
  // A loaded machine may oversleep the 200 ms wait past the 400 ms delay; the check is made just
  // when the clock proves the delay has not run out.
  if (held.elapsed() < 390) {
    EXPECT_EQ(steps(), 0) << "no step before the delay";
  }
  // Four steps are due about 550 ms after the press (400, 450, 500, 550); the 5 s limit leaves
  // room for slow machines.
  EXPECT_TRUE(QTest::qWaitFor([&] { return steps() >= 4; }, 5000)) << "held, it did not repeat";
  QTest::mouseRelease(arrow, Qt::LeftButton);
  // Read after the release, because releasing a held button is itself a click and may add one last
  // step.
  const long done = steps();
  // Three repeat intervals, long enough for a timer that was still running to show.
  QTest::qWait(150);
  EXPECT_EQ(steps(), done) << "released, it goes on turning";
  const Real perStep = world_->SceneAngles.Teta / static_cast<Real>(done);
  EXPECT_NEAR(static_cast<double>(perStep), 0.01, 1e-12);  // every repeat is one pad step
}

TEST_F(ViewCommandsTest, PadButtonsTurnTheStoredFigureInFigureMode) {
  for (const PadCase& c : kPad) {
    FigureMode();
    // Leaves a Teta spin of 0.02 in place unless Teta is the angle under test. VelPsi then turns
    // the figure by Teta 0.02 and Psi -0.01 together, and afterwards Teta 0.02 remains while Psi
    // is back to 0.
    world_->FigureAngles.Teta = c.Angle == &Angles::Teta ? 0 : 0.02L;  // a spin left running
    const corvanta::WorldState before = *world_;
    Angles turn = before.FigureAngles;
    turn.*c.Angle = c.Sign * 0.01L;
    form_->findChild<QToolButton*>(QString::fromLatin1(c.Button))->click();
    // The turn uses the whole of FigureAngles, the leftover component included, not just the
    // button's own angle.
    ExpectFigure(Turned(before, turn));
    Angles left = turn;
    left.*c.Angle = 0;  // its own component is cleared, the others kept
    EXPECT_EQ(world_->FigureAngles, left) << c.Button;
    EXPECT_EQ(world_->SceneAngles, before.SceneAngles);
  }
  FigureMode();
  world_->FigureAngles = Angles{0.1L, 0.2L, 0.3L};
  form_->VelStopClick();
  EXPECT_EQ(world_->FigureAngles, Angles{});
}

TEST_F(ViewCommandsTest, ZoomOutSubtractsThenDivides) {
  PondonMode();
  std::vector<Real> seen;
  for (int i = 0; i < 14; ++i) {
    form_->VelBackClick();
    seen.push_back(world_->Scale);
  }
  // With ZoomStep 3, zooming out takes off 3 * 3 = 9 while the scale is at least 9 * 3 = 27, and
  // otherwise divides by 3. So 30 becomes 21, but 21 becomes 7 and not 12, and the scale stays
  // positive.
  const std::vector<Real> expected = {111, 102, 93, 84, 75, 66, 57, 48, 39, 30, 21, 7,
                                      7.0L / 3, (7.0L / 3) / 3};
  EXPECT_EQ(seen, expected);
  form_->VelForvardClick();
  // Zooming in adds 9 however small the scale is; it does not undo a division.
  EXPECT_EQ(world_->Scale, (7.0L / 3) / 3 + 9);
  world_->Scale = 27;  // exactly 9 zoom steps still subtracts
  form_->VelBackClick();
  EXPECT_EQ(world_->Scale, 18);
}

TEST_F(ViewCommandsTest, TrackBarSetsTheStepsWithoutRedrawing) {
  struct Step {
    int Position;
    Real Angle, Zoom;
  };
  const Step steps[] = {{0, 0.0005L, 0.5L}, {1, 0.001L, 1}, {2, 0.002L, 2},  {3, 0.003L, 3},
                        {4, 0.005L, 5},     {5, 0.01L, 7},  {6, 0.05L, 10},  {7, 0.1L, 15},
                        {8, 0.5L, 20},      {9, 1, 30},     {10, 2, 50}};
  PondonMode();
  // Position 5 stands for a zoom step of 7, so the starting value of 3 is not one that this
  // position would give.
  EXPECT_EQ(form_->viewSteps().ZoomStep, 3);  // until the bar first moves
  auto* bar = Control<QSlider>("TrackBar");
  for (const Step& s : steps) {
    // A slider signals a change just when its value differs, so it is first moved to another
    // position; for position 5 that is 4.
    bar->setValue(s.Position == 5 ? 4 : 5);
    const QImage before = form_->pictureImage().copy();
    world_->SceneAngles.Phi = 1;  // a redraw would show this turn
    bar->setValue(s.Position);
    EXPECT_EQ(form_->viewSteps().AngleStep, s.Angle) << s.Position;
    EXPECT_EQ(form_->viewSteps().ZoomStep, s.Zoom) << s.Position;
    EXPECT_EQ(form_->pictureImage(), before) << s.Position;
    world_->SceneAngles = Angles{};
  }
  // Small zoom steps: a scale below 9 stays with step 1, doubles with 0.5.
  bar->setValue(1);
  // 8 is below 9 * 1, so it is divided by the step, and 8 / 1 leaves it as it was.
  world_->Scale = 8;
  form_->VelBackClick();
  EXPECT_EQ(world_->Scale, 8);
  bar->setValue(0);
  // 4 is below 9 * 0.5 = 4.5, so the division applies, and dividing by 0.5 gives 8.
  world_->Scale = 4;
  form_->VelBackClick();
  EXPECT_EQ(world_->Scale, 8);
}

TEST_F(ViewCommandsTest, PanAndCentreFromATextField) {
  ShowActive();
  // A point at the origin is not moved by any turn, so its pixel shows the centre plus the pan
  // alone, even with Teta at 0.5.
  UsePondons({{5, 0, 0, 0}}, 200, 100);
  world_->SceneAngles.Teta = 0.5L;
  struct Key {
    Qt::Key K;
    Real DX, DY;
  };
  // Screen y grows downwards, so Up is the negative direction. The four moves cancel out, leaving
  // no net pan after the loop.
  const Key keys[] = {{Qt::Key_Left, -5, 0}, {Qt::Key_Right, 5, 0}, {Qt::Key_Up, 0, -5}, {Qt::Key_Down, 0, 5}};
  for (const char* field : {"EditDT", "Comment"}) {
    QWidget* w = Control<QWidget>(field);
    w->setFocus();
    for (const Key& k : keys) {
      const Real x = world_->ShiftX, y = world_->ShiftY;
      // The key goes to the focused field, which has its own use for Ctrl with an arrow; the
      // window's command has to win.
      QTest::keyClick(w, k.K, Qt::ControlModifier);
      EXPECT_EQ(world_->ShiftX, x + k.DX) << field;
      EXPECT_EQ(world_->ShiftY, y + k.DY) << field;
    }
    QTest::keyClick(w, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Pixel(form_->world().CentreX - 5, form_->world().CentreY - 5), kLimeRgb);
    // An odd scale and the pan of (-5, -5) give F8 something to restore. It also returns the pan
    // to 0 for the next field.
    world_->Scale = 33;
    QTest::keyClick(w, Qt::Key_F8);
    EXPECT_EQ(world_->Scale, 120);
    EXPECT_EQ(world_->ShiftX, 0);
    EXPECT_EQ(world_->ShiftY, 0);
    EXPECT_EQ(world_->SceneAngles.Teta, 0.5L);  // the orientation stays
  }
}

// One drag and its expected effect, counted in steps so that the table reads directly in pixels.
struct DragCase {
  Qt::MouseButton Button;
  QPoint From, To;
  Angles Turn;         // in AngleStep units
  Real ScaleChange;    // in ZoomStep units
};

// With dx and dy measured from press to release, the left and middle buttons give Teta +dy and Phi
// -dx, and the right button gives Psi -dx and scale -dy. The middle drag by (3, -4) therefore
// turns Teta by -4 and Phi by -3 steps.
const DragCase kDrags[] = {
    {Qt::LeftButton, {100, 50}, {130, 50}, {0, 0, -30}, 0},
    {Qt::LeftButton, {100, 50}, {90, 50}, {0, 0, 10}, 0},
    {Qt::LeftButton, {100, 50}, {100, 70}, {20, 0, 0}, 0},
    {Qt::MiddleButton, {100, 50}, {100, 40}, {-10, 0, 0}, 0},
    {Qt::MiddleButton, {100, 50}, {103, 46}, {-4, 0, -3}, 0},
    {Qt::RightButton, {100, 50}, {125, 50}, {0, -25, 0}, 0},
    {Qt::RightButton, {100, 50}, {80, 50}, {0, 20, 0}, 0},
    {Qt::RightButton, {100, 50}, {100, 60}, {0, 0, 0}, -10},  // dragging down shrinks
    {Qt::RightButton, {100, 50}, {100, 38}, {0, 0, 0}, 12},
};

TEST_F(ViewCommandsTest, DragsTurnAndZoomOnRelease) {
  ShowActive();
  auto* picture = form_->pictureArea();
  for (const DragCase& d : kDrags) {
    PondonMode();
    const Angles before = world_->SceneAngles;
    QTest::mousePress(picture, d.Button, {}, d.From);
    EXPECT_EQ(world_->Scale, 120);  // nothing happens before the release
    QTest::mouseRelease(picture, d.Button, {}, d.To);
    const Real step = 0.01L;
    EXPECT_EQ(world_->SceneAngles.Teta, before.Teta + d.Turn.Teta * step);
    EXPECT_EQ(world_->SceneAngles.Psi, before.Psi + d.Turn.Psi * step);
    EXPECT_EQ(world_->SceneAngles.Phi, before.Phi + d.Turn.Phi * step);
    // A drag uses one ZoomStep per pixel: 10 pixels down give 120 - 10 * 3 = 90.
    EXPECT_EQ(world_->Scale, 120 + d.ScaleChange * 3);
    EXPECT_EQ(world_->FigureAngles, Angles{});
  }
  EXPECT_EQ(form_->leftDownX(), 100);
  EXPECT_EQ(form_->rightDownY(), 50);
}

// The left and right groups each remember their own press position, which starts at (0, 0).
TEST_F(ViewCommandsTest, ReleaseWithoutPressUsesTheStoredPositionOfItsGroup) {
  PondonMode();
  ASSERT_EQ(form_->leftDownX(), 0);
  form_->FormMouseUp(Qt::LeftButton, 4, 0);  // from (0, 0)
  EXPECT_EQ(world_->SceneAngles.Phi, -4 * 0.01L);
  form_->FormMouseDown(Qt::LeftButton, 10, 10);
  // Measured from the left press at (10, 10), this would be 3 pixels upwards and enlarge the scale
  // to 129; from (0, 0) it is 7 down, giving 99.
  form_->FormMouseUp(Qt::RightButton, 0, 7);  // the right group is still at (0, 0)
  EXPECT_EQ(world_->Scale, 120 - 7 * 3.0L);
  EXPECT_EQ(form_->leftDownX(), 10);
  EXPECT_EQ(form_->rightDownX(), 0);
}

// A downward right drag shrinks the picture down to a floor of 1/1000 of the
// start scale, never through zero; above the floor the drag rule holds.
TEST_F(ViewCommandsTest, ARightDragZoomsOutNoFurtherThanTheFloor) {
  PondonMode();
  struct Case {
    Real Scale;
    int Dy;  // downward drag
    Real ZoomStep;
    Real After;
  };
  // The floor is 120 / 1000 = 0.12. From 120, 39 pixels at step 3 leave 3, while 40 would reach 0
  // and are held at 0.12. A scale already under the floor is not lifted to it by a downward drag.
  const Case cases[] = {
      {120, 39, 3, 3},          {120, 40, 3, 0.12L},  {120, 600, 3, 0.12L},
      {0.5L, 1, 0.25L, 0.25L},  {0.5L, 2, 0.25L, 0.12L},
      {0.05L, 10, 3, 0.05L},    // already below the floor (zoomed out with the button)
      {0.05L, -1, 0.5L, 0.05L + 0.5L},   // an upward drag still enlarges it,
      {0.01L, -1, 0.05L, 0.01L + 0.05L},  // also when it stays below the floor
  };
  for (const Case& c : cases) {
    world_->Scale = c.Scale;
    // Set directly, since 0.25 and 0.05 are not among the track bar's zoom steps.
    form_->viewSteps().ZoomStep = c.ZoomStep;
    form_->FormMouseDown(Qt::RightButton, 0, 100);
    form_->FormMouseUp(Qt::RightButton, 0, 100 + c.Dy);
    EXPECT_EQ(world_->Scale, c.After) << c.Scale << " by " << c.Dy;
  }
}

TEST_F(ViewCommandsTest, ALongDownwardRightDragKeepsThePictureTheRightWayRound) {
  ShowActive();
  // The coordinates are large so that the points stay apart at the floor scale: 1000 * 0.12 / 2 =
  // 60 pixels on either side of x = 200.
  UsePondons({{1, 1000, 0, 0}, {2, -1000, 0, 0}}, 200, 100);
  auto* picture = form_->pictureArea();
  QTest::mousePress(picture, Qt::RightButton, {}, QPoint(100, 10));
  QTest::mouseRelease(picture, Qt::RightButton, {}, QPoint(100, 610));
  EXPECT_GT(world_->Scale, 0);
  // Slot 1 (x = 1000) stays right of the centre, slot 2 left of it.
  EXPECT_EQ(PixelsOf(kLimeRgb), (std::vector<QPoint>{{140, 100}, {260, 100}}));
}

TEST_F(ViewCommandsTest, ADragWhileSpinningKeepsTheFigureTurning) {
  FigureMode();
  form_->ShowSpinClick();
  ASSERT_EQ(form_->spinning(), 1);
  EXPECT_TRUE(Control<QAction>("ShowSpin")->isChecked());
  form_->FormMouseDown(Qt::LeftButton, 50, 50);
  // Taken between press and release, because the release is what turns the figure.
  const corvanta::WorldState before = *world_;
  form_->FormMouseUp(Qt::LeftButton, 60, 50);
  // The drag is 10 pixels to the right, so Phi gets -10 steps. While the spin is on, this turn
  // stays in FigureAngles for the ticks to use.
  const Angles spin{0, 0, -10 * 0.01L};
  EXPECT_EQ(world_->FigureAngles, spin);
  const corvanta::WorldState once = Turned(before, spin);
  ExpectFigure(once);
  form_->TimerTimer();  // every tick turns it again
  ExpectFigure(Turned(once, spin));
  form_->VelStopClick();
  EXPECT_EQ(world_->FigureAngles, Angles{});
  const corvanta::WorldState stopped = *world_;
  form_->TimerTimer();
  ExpectFigure(stopped);

  // Spin off: a drag turns once and leaves nothing behind.
  form_->ShowSpinClick();
  EXPECT_EQ(form_->spinning(), 0);
  EXPECT_FALSE(Control<QAction>("ShowSpin")->isChecked());
  // There is no new press, so the drag is again measured from (50, 50). The turn is not zero, and
  // the cleared angles show that it was dropped after use.
  form_->FormMouseUp(Qt::LeftButton, 60, 50);
  EXPECT_EQ(world_->FigureAngles, Angles{});
}

TEST_F(ViewCommandsTest, SpinningInPondonModeRedrawsAnUnchangedScene) {
  PondonMode();
  form_->ShowSpinClick();
  form_->FormMouseDown(Qt::LeftButton, 0, 0);
  // In pondon mode the drag goes into SceneAngles, which leaves the timer nothing to repeat.
  form_->FormMouseUp(Qt::LeftButton, 0, 5);
  EXPECT_EQ(world_->FigureAngles, Angles{});
  // UsePondons zeroes the scene angles, so they are saved and put back around the change of
  // centre.
  const Angles scene = world_->SceneAngles;
  ViewCommandsTest::UsePondons({{1, 0, 0, 0}}, 150, 90);  // moved centre shows a redraw
  world_->SceneAngles = scene;
  form_->TimerTimer();
  EXPECT_EQ(Pixel(150, 90), kLimeRgb);
  EXPECT_EQ(world_->SceneAngles, scene);
}

TEST_F(ViewCommandsTest, ShowSpinTogglesByKeyAndTheTimerRedrawsOnlyWhileChecked) {
  ShowActive();
  UsePondons({{1, 0, 0, 0}}, 150, 90);
  form_->DrawScene();
  // Changing the world draws nothing by itself, so the old pixel at x = 150 stays until something
  // redraws.
  world_->CentreX = 20;  // a redraw would move the point
  form_->TimerTimer();
  EXPECT_EQ(Pixel(150, 90), kLimeRgb);
  QTest::keyClick(Control<QWidget>("EditDT"), Qt::Key_F6);
  EXPECT_EQ(form_->spinning(), 1);
  form_->TimerTimer();
  EXPECT_EQ(Pixel(20, 90), kLimeRgb);
  QTest::keyClick(Control<QWidget>("EditDT"), Qt::Key_F6);
  EXPECT_EQ(form_->spinning(), 0);
  EXPECT_FALSE(Control<QAction>("ShowSpin")->isChecked());
}

TEST_F(ViewCommandsTest, F7NumbersAndUnnumbersAtOnce) {
  ShowActive();
  UsePondons({{9, 0, 0, 0}}, 150, 90);
  form_->DrawScene();
  QTest::keyClick(Control<QWidget>("Comment"), Qt::Key_F7);
  EXPECT_TRUE(Control<QAction>("ShowNumbersOfPoints")->isChecked());
  // An unnumbered point is a single lime pixel; more of them mean the number was drawn. No draw
  // call is made here, so the key must have redrawn the picture.
  EXPECT_GT(PixelsOf(kLimeRgb).size(), 1u);
  QTest::keyClick(Control<QWidget>("Comment"), Qt::Key_F7);
  EXPECT_FALSE(Control<QAction>("ShowNumbersOfPoints")->isChecked());
  EXPECT_EQ(PixelsOf(kLimeRgb).size(), 1u);
}

TEST_F(ViewCommandsTest, ResizeMovesTheCentreAndSizesTheListing) {
  ShowActive();
  UsePondons({{1, 0, 0, 0}});
  struct Size {
    int ClientWidth, ClientHeight;
  };
  // The sizes run from roomy to too narrow: L below is 456, 353, 56 and -44, and the last one
  // tests the clamping to 0.
  for (const Size s : {Size{700, 500}, Size{597, 386}, Size{300, 250}, Size{200, 300}}) {
    // The window is taller than its central widget, so the difference is added to give the central
    // widget the wanted height.
    form_->resize(s.ClientWidth, s.ClientHeight + (form_->height() - form_->centralWidget()->height()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->centralWidget()->width() == s.ClientWidth; }, 2000));
    // The horizontal centre comes from the outer frame width, whereas the vertical one comes from
    // the height above the panel.
    const int outer = form_->frameGeometry().width();
    const int panTop = s.ClientHeight - 182;
    EXPECT_EQ(form_->PanTop(), panTop);
    // Halves round to the even neighbour: 597 gives 298 and 599 gives 300. Plain integer division
    // would give 299 for the second.
    const auto half = [](int n) { return static_cast<int>(std::nearbyint(n / 2.0)); };
    EXPECT_EQ(world_->CentreX, half(outer)) << s.ClientWidth;
    EXPECT_EQ(world_->CentreY, half(panTop)) << s.ClientHeight;
    // Left edge of the right-hand panel, from which the other widths follow. It may go negative
    // and is used unclamped for the panel's x. For a width of 700 it is 456, and a listing column
    // is (456 - 35) / 6 = 70.
    const int L = s.ClientWidth - 1 - 243;
    EXPECT_EQ(Control<QWidget>("Panel1")->x(), L);
    EXPECT_EQ(Control<ListingView>("VelonsTable")->columnWidth(), std::max(0, (L - 35) / 6));
    EXPECT_EQ(Control<QWidget>("VelonsTable")->width(), std::max(0, L - 7));
    EXPECT_EQ(Control<QWidget>("FName")->width(), std::max(0, L - 2));
    EXPECT_EQ(Control<QWidget>("PageControl")->width(), std::max(0, L - 5));
    EXPECT_EQ(Control<QWidget>("Comment")->width(), std::max(0, L - 2));
    EXPECT_EQ(Control<QWidget>("Comment")->height(), Control<QWidget>("PageControl")->height() - 29);
    EXPECT_EQ(Pixel(world_->CentreX, world_->CentreY), kLimeRgb);  // redrawn about the new centre
  }
}

TEST_F(ViewCommandsTest, PaintDutiesRunOnExposureNotOnEveryCopyOfTheImage) {
  // Pondon mode: showing the window refills the listing and resets CurrentFile.
  UsePondons({{1, 0.5L, 0, 0}});
  world_->StartFileName = "/tmp/start.zel";
  // A marker value; its replacement on showing proves that the paint duties ran.
  world_->CurrentFile = "something else";
  ShowActive();
  EXPECT_EQ(world_->CurrentFile, "/tmp/start.zel");
  EXPECT_EQ(form_->listingModel()->CellText(3, 1), QStringLiteral("0.5"));
  // x = 0.5 at scale 120 lies 0.5 * 120 / 2 = 30 pixels right of the centre. The centre is read
  // again here because showing the window can move it.
  EXPECT_EQ(Pixel(world_->CentreX + 30, world_->CentreY), kLimeRgb);

  // Figure mode with a spin running: repainting the picture does not turn it.
  world_->CurrentFile = "kept";
  form_->Spiral1Click();
  world_->FigureAngles.Phi = 0.05L;
  // A copy of the coordinates, not a reference, so later turns can be told from it.
  const auto figX = world_->FigX;
  form_->pictureArea()->repaint();
  form_->repaint();
  QApplication::processEvents();
  EXPECT_EQ(world_->FigX, figX);
  EXPECT_EQ(world_->CurrentFile, "kept");
  // Called directly, this applies the 0.05 turn once. CurrentFile stays as it was, since that
  // reset belongs to pondon mode.
  form_->FormPaint();  // the paint duties themselves turn it by one increment
  EXPECT_NE(world_->FigX, figX);
  EXPECT_EQ(world_->CurrentFile, "kept");
}

}  // namespace
