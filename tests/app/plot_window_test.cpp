// The plot beyond the page: the splitter that makes the pages taller (the
// designed layout at the start), the plot in a window of its own, Follow
// Centre during a run, and Export Plot Data.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTabWidget>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_names.h"
#include "app/plot_window.h"
#include "app/run_plot_view.h"
#include "app/run_watch.h"
#include "core/view.h"
#include "run_fixture.h"
#include "support/test_folder.h"

namespace {

const std::vector<TestPondon> kDrifting = {
    {6, -0.5L, 0.1L, 0, 0.5L, 0.2L, 0, 1, 1},
    {9, 0.5L, -0.1L, 0.2L, 0.3L, 0.1L, 0.1L, 1, 1},
    {20, 0.2L, 0.3L, -0.3L, 0.4L, 0.0L, -0.1L, 1, 1},
};

class PlotWindowTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    UsePondons(kDrifting);
    world_->TimeStep = 0.01L;
    Go()->setEnabled(true);
    Control<QWidget>("AcceleratZero")->setProperty("checked", true);
  }

  // A press on the splitter, a move to row y of the client area, a release.
  void DragSplitterTo(int y) {
    QWidget* handle = Control<QWidget>("PanSplitter");
    const QPoint from(20, 2);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent e(type, QPointF(at), handle->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(20, y - handle->y()), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(20, y - handle->y()), Qt::NoButton);
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(PlotWindowTest, TheSplitterMakesThePagesTallerAndGivesTheDesignBack) {
  ShowActive();
  QWidget* pan = Control<QWidget>("Pan");
  auto* pages = Control<QTabWidget>("PageControl");
  ASSERT_EQ(pan->geometry(), QRect(0, 203, 596, 182));  // as designed at the start
  const int plotHeight = form_->plotView()->height();
  DragSplitterTo(103);
  EXPECT_EQ(pan->geometry(), QRect(0, 103, 596, 282));
  EXPECT_EQ(form_->PanTop(), 103);
  EXPECT_EQ(Control<QWidget>("Picture")->height(), 103);
  EXPECT_EQ(pages->height(), 252);
  EXPECT_EQ(Control<QWidget>("FName")->y(), 253);
  EXPECT_EQ(Control<QWidget>("VelonsTable")->height(), 225);
  EXPECT_EQ(Control<QWidget>("Panel1")->geometry(), QRect(352, 1, 243, 180));  // the controls stay
  EXPECT_EQ(world_->CentreY, 52);  // the picture's centre follows it
  pages->setCurrentIndex(2);
  QApplication::processEvents();
  EXPECT_GT(form_->plotView()->height(), plotHeight + 90);
  // Never lower than designed, and some picture left.
  DragSplitterTo(300);
  EXPECT_EQ(pan->height(), 182);
  DragSplitterTo(-50);
  EXPECT_EQ(form_->PanTop(), 60);
  // A larger window keeps the panel's height, at the bottom.
  form_->resize(596, 485 + (form_->height() - form_->centralWidget()->height()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->centralWidget()->height() == 485; }, 2000));
  EXPECT_EQ(pan->geometry(), QRect(0, 160, 596, 325));
  // A double click: as designed.
  QWidget* handle = Control<QWidget>("PanSplitter");
  QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(20, 2));
  EXPECT_EQ(pan->geometry(), QRect(0, 303, 596, 182));
  EXPECT_EQ(pages->height(), 152);
}

TEST_F(PlotWindowTest, ThePlotWindowShowsTheSamplesAtAnySize) {
  auto* item = Control<QAction>("PlotWindow1");
  PlotWindow* window = form_->plotWindow();
  ASSERT_FALSE(window->isVisible());
  form_->plotView()->ShowCurve(corvanta::PlotEnergy, true);  // the page's choice when it opens
  item->trigger();
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->size(), PlotWindow::kStartSize);
  Run(StopAt(50));
  const auto samples = form_->runWatch().Samples().Samples().size();
  ASSERT_EQ(samples, 51u);
  RunPlotView* plot = window->Plot();
  for (const int size : {400, 1300}) {
    window->resize(size, size / 2);
    QApplication::processEvents();
    const QPolygonF points = plot->CurvePoints(corvanta::PlotSpread);
    ASSERT_EQ(static_cast<std::size_t>(points.size()), samples);
    // From the left axis to near the right edge of the window's width.
    EXPECT_GT(points.back().x() - points.front().x(), size * 0.75) << size;
  }
  // Its own choice of curves, the page's when it opened.
  EXPECT_TRUE(plot->CurveShown(corvanta::PlotSpread));
  EXPECT_TRUE(plot->CurveShown(corvanta::PlotEnergy));
  plot->ShowCurve(corvanta::PlotAngularMomentum, true);
  EXPECT_FALSE(form_->plotView()->CurveShown(corvanta::PlotAngularMomentum));
  window->close();
  EXPECT_FALSE(item->isChecked());
}

TEST_F(PlotWindowTest, FollowCentreKeepsTheMeanInTheMiddleUntilMoveToCenter) {
  const auto meanOnScreen = [&] {
    const corvanta::RotationMatrix m = corvanta::MakeRotationMatrix(world_->SceneAngles);
    double x = 0, y = 0;
    for (const TestPondon& p : kDrifting) {
      const corvanta::Point3 q = corvanta::RotatePoint(m, world_->FigX[p.Slot], world_->FigY[p.Slot], world_->FigZ[p.Slot]);
      x += static_cast<double>(world_->CentreX + q.X * world_->Scale / 2 + world_->ShiftX) / 3;
      y += static_cast<double>(world_->CentreY + q.Z * world_->Scale / 2 + world_->ShiftY) / 3;
    }
    return QPointF(x, y);
  };
  const QPointF middle((Control<QWidget>("Picture")->width() - 1) / 2.0,
                       (Control<QWidget>("Picture")->height() - 1) / 2.0);
  auto* follow = Control<QAction>("FollowCentre1");
  ASSERT_FALSE(follow->isChecked());  // off at the start
  Run(StopAt(100));
  const QPointF drifted = meanOnScreen();
  EXPECT_GT(std::hypot(drifted.x() - middle.x(), drifted.y() - middle.y()), 20);  // it drifts away
  follow->trigger();
  EXPECT_NEAR(meanOnScreen().x(), middle.x(), 1e-6);
  int checked = 0;
  Run([&] {
    // Between the steps the mean is where the last step left it, in the middle.
    if (world_->StepCount > 100) {
      EXPECT_NEAR(meanOnScreen().x(), middle.x(), 1e-6);
      EXPECT_NEAR(meanOnScreen().y(), middle.y(), 1e-6);
      ++checked;
    }
    StopAt(300)();
  });
  EXPECT_GT(checked, 100);
  // F8 (Move to center) ends it.
  ShowActive();
  QTest::keyClick(form_.get(), Qt::Key_F8);
  EXPECT_FALSE(follow->isChecked());
  Run(StopAt(500));
  EXPECT_GT(std::hypot(meanOnScreen().x() - middle.x(), meanOnScreen().y() - middle.y()), 20);
}

TEST_F(PlotWindowTest, ExportPlotDataWritesEverySample) {
  form_->ExportPlotDataClick();  // no samples yet: said so
  ASSERT_EQ(dialogs_.Informations.size(), 1);
  EXPECT_EQ(dialogs_.SaveCalls, 0);
  Run(StopAt(30));
  const QString file = Path("plot.csv");
  dialogs_.SaveAnswers.push_back(file);
  form_->ExportPlotDataClick();
  EXPECT_EQ(dialogs_.LastSetup.SuggestedName, QStringLiteral("corvanta-plot.csv"));  // no file opened
  const auto lines = Lines(corvanta::test::ReadBytes(LocalFileName(file)));
  const auto& samples = form_->runWatch().Samples().Samples();
  ASSERT_EQ(lines.size(), 5 + 1 + 1 + samples.size());  // the # lines, the width, the header, the samples
  EXPECT_EQ(lines[1], "# formula: zero");
  EXPECT_EQ(lines[5], "# one sample covers 1 step(s)");
  EXPECT_EQ(lines[6].rfind("step,t,spread,spread_lowest,spread_highest,", 0), 0u);
  for (std::size_t k = 0; k < samples.size(); ++k)
    EXPECT_EQ(lines[7 + k].substr(0, lines[7 + k].find(',')), std::to_string(samples[k].Step));
}

}  // namespace
