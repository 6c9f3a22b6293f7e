// The lab tools in the window: Back to Start then Go runs the same steps
// again, Undo brings back the world before each command, trails lie on the
// paths between the drawn positions, Fit, the Plot page's samples, and the
// exports against corvanta-run's own CSV.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFontMetrics>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/picture_area.h"
#include "app/run_controller.h"
#include "app/run_plot_view.h"
#include "app/run_watch.h"
#include "app/main_window.h"
#include "app/scene_renderer.h"
#include "app/status_text.h"
#include "core/number_text.h"
#include "core/palette.h"
#include "core/run_quantities.h"
#include "core/run_samples.h"
#include "core/time_step.h"
#include "core/view.h"
#include "run_fixture.h"
#include "support/run_program.h"
#include "support/same_bits.h"

namespace {

using corvanta::Formula;
using corvanta::WorldState;

const std::vector<TestPondon> kCluster = {
    {1, 0.6L, 0.1L, -0.2L, 0.0L, 0.1L, 0.0L, 0.3L, 0.8L},
    {6, -0.4L, -0.3L, 0.2L, 0.2L, 0.0L, -0.1L, -0.2L, 1.2L},
    {9, 0.1L, 0.5L, 0.4L, -0.1L, 0.0L, 0.2L, 0.5L, 0.6L},
    {20, -0.2L, 0.2L, -0.5L, 0.0L, -0.2L, 0.1L, 0.4L, 0.9L},
};

class LabToolsTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    UsePondons(kCluster);
    world_->TimeStep = 0.002L;
    Go()->setEnabled(true);
  }

  void UseFormula(Formula f) {
    const char* const names[] = {"EPondons", "PPondons", "SEPondons", "SPPondons", "AcceleratZero"};
    Control<QRadioButton>(names[static_cast<int>(f)])->setChecked(true);
  }

  static WorldState Stepped(WorldState w, Formula f, int n) {
    for (int i = 0; i < n; ++i) corvanta::AdvanceStep(w, f);
    return w;
  }

  // Export Run as CSV, its background write waited for.
  void ExportRunAndWait() {
    form_->ExportRunClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form_->exportingRun(); }, 60000)) << "the export did not end";
  }

  // A record of `steps` steps of the world as it is, noted as the window
  // notes a run's steps, without stepping (the world stays as it is).
  void RecordStepsWithoutStepping(int steps) {
    RunWatch& watch = form_->runWatch();
    watch.NoteRunStart(Formula::E);
    for (int k = 0; k < steps; ++k) {
      watch.NoteBeforeStep(Formula::E);
      watch.NoteStep(Formula::E);
    }
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(LabToolsTest, BackToStartThenGoRunsTheSameStepsAgainBitForBit) {
  for (Formula f : corvanta::AllFormulas) {
    SCOPED_TRACE(corvanta::FormulaName(f));
    UsePondons(kCluster);
    world_->StepCount = 7;
    UseFormula(f);
    const WorldState start = *world_;
    Run(StopAt(start.StepCount + 15));
    const int first = world_->StepCount - start.StepCount;
    EXPECT_EQ(corvanta::test::FirstDifference(*world_, Stepped(start, f, first)), "");

    form_->BackToStartClick();
    EXPECT_EQ(corvanta::test::FirstDifference(*world_, start), "");
    EXPECT_EQ(world_->StepCount, start.StepCount);
    EXPECT_EQ(world_->TimeStep, start.TimeStep);

    Run(StopAt(start.StepCount + first));
    const int second = world_->StepCount - start.StepCount;
    EXPECT_EQ(corvanta::test::FirstDifference(*world_, Stepped(start, f, second)), "");
  }
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(LabToolsTest, UndoBringsBackTheWorldBeforeEachCommand) {
  form_->UndoClick();  // nothing to undo: nothing happens
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
  const WorldState moving = *world_;

  // A run, undone.
  Run(StopAt(5));
  ASSERT_GE(world_->StepCount, 5);
  form_->UndoClick();
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, moving), "");
  EXPECT_EQ(world_->StepCount, 0);

  // Open, then the velocity reset (its save dialog cancelled), undone in turn.
  const QString file = Path("opened.zel");
  WriteConfig(file, kPair, 0.005L, 0.01L, 0);
  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  const WorldState opened = *world_;
  form_->Null00Click();
  ASSERT_EQ(world_->VelV[3], 0);
  form_->UndoClick();
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, opened), "");
  form_->UndoClick();
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, moving), "");
  EXPECT_EQ(world_->CurrentFile, moving.CurrentFile);
  EXPECT_EQ(Control<QLineEdit>("FName")->text(), ShownFileName(moving.CurrentFile));
  EXPECT_EQ(world_->TimeStep, 0.002L);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(LabToolsTest, RevertToFileLoadsTheCurrentFileAgain) {
  const QString file = Path("revert.zel");
  WriteConfig(file, kPair, 0.005L, 0.01L, 0);
  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  const WorldState opened = *world_;
  Run(StopAt(4));
  form_->RevertToFileClick();
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, opened), "");
  EXPECT_EQ(world_->StepCount, 0);
}

// The trail of a slot is the path through its drawn positions after every
// step; a turn draws the kept 3-D paths afresh through the new view.
TEST_F(LabToolsTest, TrailsRunThroughTheDrawnPositionsAndOffTheyLeaveNoMark) {
  ShowActive();
  world_->TimeStep = 0.05L;  // far enough in 30 steps for long paths
  const WorldState start = *world_;
  Run(StopAt(30));
  EXPECT_TRUE(PixelsOf(corvanta::palette::Green).empty()) << "trails are off";

  form_->BackToStartClick();
  Control<QAction>("Trails1")->trigger();
  ASSERT_TRUE(form_->findChild<QAction*>("Trails1")->isChecked());
  Run(StopAt(30));
  const int steps = world_->StepCount;
  // The expected trail image: lines between consecutive projections.
  QImage expected(form_->pictureImage().size(), QImage::Format_RGB32);
  expected.fill(Qt::black);
  std::vector<std::pair<int, int>> last(corvanta::MaxPondons + 1, {0, 0});
  for (int k = 0; k <= steps; ++k) {
    WorldState w = Stepped(start, Formula::E, k);
    w.CentreX = world_->CentreX;
    w.CentreY = world_->CentreY;
    corvanta::SlotArray<corvanta::FlagByte> drawable{};
    corvanta::ProjectScene(w, drawable);
    for (const TestPondon& p : kCluster) {
      const std::pair<int, int> at{w.ScreenX[p.Slot], w.ScreenY[p.Slot]};
      if (k > 0) DrawPixelLine(expected, last[p.Slot].first, last[p.Slot].second, at.first, at.second, 0xFF008000);
      last[p.Slot] = at;
    }
  }
  std::set<std::pair<int, int>> points;
  for (const TestPondon& p : kCluster) points.insert(last[p.Slot]);
  int green = 0;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x) {
      if (points.count({x, y}) != 0) continue;
      const bool onTrail = (expected.pixel(x, y) & 0xFFFFFF) == corvanta::palette::Green;
      ASSERT_EQ(Pixel(x, y) == corvanta::palette::Green, onTrail) << x << "," << y;
      green += onTrail;
    }
  EXPECT_GT(green, 20);

  form_->VelTeta1Click();  // the picture turns: the trails stay, turned
  form_->VelForvardClick();  // and zoomed
  ASSERT_NE(world_->SceneAngles.Teta, start.SceneAngles.Teta);
  QImage turned(form_->pictureImage().size(), QImage::Format_RGB32);
  turned.fill(Qt::black);
  const auto matrix = corvanta::MakeRotationMatrix(world_->SceneAngles);
  const auto pixel = [&](const corvanta::Point3& p) {
    const corvanta::Point3 t = corvanta::RotatePoint(matrix, p.X, p.Y, p.Z);
    return std::pair<int, int>{*corvanta::ScreenCoordinate(world_->CentreX, t.X, world_->Scale, world_->ShiftX),
                               *corvanta::ScreenCoordinate(world_->CentreY, t.Z, world_->Scale, world_->ShiftY)};
  };
  points.clear();
  for (const TestPondon& p : kCluster) {
    const auto& path = form_->sceneRenderer().TrailPaths()[p.Slot];
    ASSERT_EQ(path.Points.size(), static_cast<std::size_t>(steps + 1));
    // The kept points are the pondon's positions after each step.
    EXPECT_TRUE(corvanta::test::SameBits(path.Points[7].X, Stepped(start, Formula::E, 7).FigX[p.Slot]));
    for (std::size_t k = 1; k < path.Points.size(); ++k) {
      const auto a = pixel(path.Points[k - 1]), b = pixel(path.Points[k]);
      DrawPixelLine(turned, a.first, a.second, b.first, b.second, 0xFF008000);
    }
    points.insert(pixel(path.Points.back()));
  }
  int turnedGreen = 0;
  for (int y = 0; y < turned.height(); ++y)
    for (int x = 0; x < turned.width(); ++x) {
      if (points.count({x, y}) != 0) continue;
      const bool onTrail = (turned.pixel(x, y) & 0xFFFFFF) == corvanta::palette::Green;
      ASSERT_EQ(Pixel(x, y) == corvanta::palette::Green, onTrail) << x << "," << y;
      turnedGreen += onTrail;
    }
  EXPECT_GT(turnedGreen, 20);
}

// A long run keeps each trail bounded, evenly thinned, its end at the pondon.
// Over the trails the points of the last step are gone at the next, large
// ones too: only the current disc is lime, and the path of a point that
// moves several pixels a step is green all along.
TEST_F(LabToolsTest, OverTheTrailsOnlyTheCurrentPointsShow) {
  UsePondons({{7, 0, 0, 0, 1}});
  world_->TimeStep = 0.1L;  // 6 pixels a step at the start scale
  Control<QAction>("Trails1")->trigger();
  Control<QAction>("LargePoints1")->trigger();
  ASSERT_TRUE(form_->sceneRenderer().LargePoints());
  const int startX = world_->ScreenX[7], y = world_->ScreenY[7];
  Run(StopAt(30));
  const int endX = world_->ScreenX[7];
  ASSERT_GT(endX - startX, 30 * 3) << "the point moves some pixels a step";
  ASSERT_EQ(world_->ScreenY[7], y);
  const auto lime = PixelsOf(corvanta::palette::Lime);
  EXPECT_FALSE(lime.empty());
  for (const QPoint& p : lime) {
    EXPECT_LE(std::abs(p.x() - endX), SceneRenderer::kLargePoint / 2) << p.x() << "," << p.y();
    EXPECT_LE(std::abs(p.y() - y), SceneRenderer::kLargePoint / 2) << p.x() << "," << p.y();
  }
  for (int x = startX; x < endX - SceneRenderer::kLargePoint / 2; ++x)
    ASSERT_EQ(Pixel(x, y), corvanta::palette::Green) << x;
}

TEST_F(LabToolsTest, ALongTrailIsThinnedEvenly) {
  UsePondons({{7, 0, 0, 0, 1}});
  world_->TimeStep = 0.001L;
  Control<QAction>("Trails1")->trigger();
  Run(StopAt(5000));
  const auto& path = form_->sceneRenderer().TrailPaths()[7];
  EXPECT_LT(path.Points.size(), SceneRenderer::TrailCapacity);
  EXPECT_EQ(path.Stride, 4);  // 5001 positions: halved twice
  for (std::size_t k = 1; k < path.Points.size(); ++k)
    EXPECT_NEAR(static_cast<double>(path.Points[k].X - path.Points[k - 1].X), 0.004, 1e-9) << k;
  EXPECT_TRUE(corvanta::test::SameBits(path.Last.X, world_->PosX[7]));
}

TEST_F(LabToolsTest, FitPutsEveryLivePondonInsideThePicture) {
  UsePondons({});
  form_->Velons1Click();  // the easy square: 26 pixels wide at the start scale
  form_->FitClick();
  const QImage& image = form_->pictureImage();
  const auto lime = PixelsOf(corvanta::palette::Lime);
  ASSERT_EQ(lime.size(), 4u);
  int left = image.width(), right = 0;
  for (const QPoint& p : lime) {
    EXPECT_GE(p.x(), 8);
    EXPECT_LE(p.x(), image.width() - 9);
    EXPECT_GE(p.y(), 8);
    EXPECT_LE(p.y(), image.height() - 9);
    left = std::min(left, p.x());
    right = std::max(right, p.x());
  }
  EXPECT_GT(right - left, 100);

  // The figure has no pondons to fit: its view and its picture stay.
  form_->Spiral1Click();
  const WorldState figure = *world_;
  const QImage drawn = form_->pictureImage();
  form_->FitClick();
  EXPECT_EQ(world_->Scale, figure.Scale);
  EXPECT_EQ(world_->ShiftX, figure.ShiftX);
  EXPECT_EQ(world_->ShiftY, figure.ShiftY);
  EXPECT_TRUE(form_->pictureImage() == drawn);
}

// With the numbers shown, Fit leaves room for them, beside small points and
// beside large ones (another place, another font); with the trails on, it
// fits the trails too.
TEST_F(LabToolsTest, FitLeavesRoomForTheNumbersAndFitsTheTrails) {
  form_->ShowNumbersOfPointsClick();
  ASSERT_NE(form_->showNumbers(), 0);
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large points" : "small points");
    if (large) Control<QAction>("LargePoints1")->trigger();
    form_->FitClick();
    const QSize picture = form_->pictureImage().size();
    QFont font = large ? SceneRenderer::LargeNumberFont() : form_->font();
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const int dx = large ? SceneRenderer::kLargeNumberDX : corvanta::SceneNumberOffset;
    const int dy = large ? SceneRenderer::kLargeNumberDY : corvanta::SceneNumberOffset;
    for (const TestPondon& p : kCluster) {
      const QRect cell(world_->ScreenX[p.Slot] + dx, world_->ScreenY[p.Slot] + dy,
                       metrics.horizontalAdvance(QString::number(p.Slot)), metrics.height());
      EXPECT_TRUE(QRect(QPoint(0, 0), picture).contains(cell)) << p.Slot;
    }
  }
  Control<QAction>("LargePoints1")->trigger();
  form_->ShowNumbersOfPointsClick();
  const QSize picture = form_->pictureImage().size();

  world_->TimeStep = 0.05L;
  Control<QAction>("Trails1")->trigger();
  Run(StopAt(60));
  form_->FitClick();
  const auto matrix = corvanta::MakeRotationMatrix(world_->SceneAngles);
  int outside = 0, inside = 0;
  for (const TestPondon& p : kCluster)
    for (const corvanta::Point3& q : form_->sceneRenderer().TrailPaths()[p.Slot].Points) {
      const corvanta::Point3 t = corvanta::RotatePoint(matrix, q.X, q.Y, q.Z);
      const int x = *corvanta::ScreenCoordinate(world_->CentreX, t.X, world_->Scale, world_->ShiftX);
      const int y = *corvanta::ScreenCoordinate(world_->CentreY, t.Z, world_->Scale, world_->ShiftY);
      (x >= 0 && y >= 0 && x < picture.width() && y < picture.height() ? inside : outside) += 1;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 60);
}

TEST_F(LabToolsTest, ThePlotsSamplesAreTheRunsQuantities) {
  const WorldState start = *world_;
  form_->BackToStartClick();  // no run yet: said so, nothing changes
  ASSERT_EQ(dialogs_.Informations.size(), 1);
  Run(StopAt(40));
  const auto& samples = form_->runWatch().Samples().Samples();
  ASSERT_EQ(form_->runWatch().Samples().StepsPerSample(), 1);
  ASSERT_EQ(static_cast<int>(samples.size()), world_->StepCount + 1);  // step 0 and every step
  for (int k : {0, 1, 17, world_->StepCount}) {
    const WorldState then = Stepped(start, Formula::E, k);
    const corvanta::RunQuantities q = corvanta::MeasureRun(then, Formula::E);
    EXPECT_EQ(samples[k].Step, k);
    corvanta::Real t = 0;
    for (int n = 0; n < k; ++n) t += start.TimeStep;
    EXPECT_TRUE(corvanta::test::SameBits(samples[k].Time, t)) << k;
    EXPECT_TRUE(corvanta::test::SameBits(samples[k].At.Spread, q.Spread)) << k;
    EXPECT_TRUE(corvanta::test::SameBits(samples[k].At.SmallestDistance, q.SmallestDistance)) << k;
    EXPECT_TRUE(corvanta::test::SameBits(samples[k].At.VelocitySquares, q.VelocitySquares)) << k;
    EXPECT_TRUE(corvanta::test::SameBits(samples[k].At.AngularMomentum, q.AngularMomentum)) << k;
    // Measured from Go, whether its curve is shown or not.
    EXPECT_TRUE(corvanta::test::SameBits(samples[k].At.Energy, q.Energy)) << k;
  }
  RunPlotView* plot = form_->plotView();
  for (int curve : {corvanta::PlotSpread, corvanta::PlotSmallestDistance, corvanta::PlotVelocitySquares})
    EXPECT_EQ(plot->CurvePoints(curve).size(), static_cast<qsizetype>(samples.size())) << curve;
  EXPECT_TRUE(plot->CurvePoints(corvanta::PlotEnergy).isEmpty());  // not shown until chosen
  // Chosen after the run, it shows the run's energy from Go on.
  plot->ShowCurve(corvanta::PlotEnergy, true);
  EXPECT_EQ(plot->CurvePoints(corvanta::PlotEnergy).size(), static_cast<qsizetype>(samples.size()));

  // A rewind forgets the samples; they start again at the next Go or step,
  // numbered as the status bar numbers the steps.
  form_->BackToStartClick();
  ASSERT_TRUE(samples.empty());
  world_->StepCount = 1;  // as after a step before the Go that Back to Start returns to
  for (int k = 0; k < 3; ++k) Control<QAction>("Step1")->trigger();
  Run(StopAt(304));
  ASSERT_EQ(world_->StepCount, 304);
  form_->runWatch().Samples();  // the last step's sample is measured when it is read
  ASSERT_EQ(samples.size(), 304u) << samples.front().Step << " " << samples.back().Step;
  for (std::size_t k = 0; k < samples.size(); ++k) ASSERT_EQ(samples[k].Step, static_cast<std::int64_t>(k) + 1);
  EXPECT_EQ(form_->runWatch().Samples().LastStep(), world_->StepCount);
  EXPECT_TRUE(corvanta::test::SameBits(form_->runWatch().Samples().LastTime(), world_->SimulatedTime));
  const QString status = Control<StatusText>("StepStatus")->text();
  EXPECT_TRUE(status.startsWith(QStringLiteral("Step 304 "))) << status.toStdString();
  // t to 12 digits: 303 steps of dt 0.002 added up (the step count was set, not t).
  EXPECT_TRUE(status.endsWith(QStringLiteral("t = 0.606"))) << status.toStdString();

  // New or Open: no curve, and the legend says so.
  const QString file = Path("fresh.zel");
  WriteConfig(file, kPair, 0.005L, 0.01L, 0);
  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  EXPECT_TRUE(samples.empty());
  EXPECT_TRUE(plot->CurvePoints(corvanta::PlotSpread).isEmpty());
  const corvanta::PlotLayout layout = plot->LayOut(QSize(341, 101));
  ASSERT_FALSE(layout.Legend().empty());
  EXPECT_NE(layout.Legend()[0].Text.find("(none yet)"), std::string::npos) << layout.Legend()[0].Text;
  EXPECT_TRUE(layout.ValueAxes().empty());
}

// A step's sample is measured after the step (during the next one, or when
// the samples are read): a velocity reset between two steps does not reach
// the sample of the step before it.
TEST_F(LabToolsTest, AStepsSampleIsTheWorldItLeftWhenAChangeFollows) {
  const WorldState start = *world_;
  Control<QAction>("Step1")->trigger();
  const WorldState afterOne = *world_;
  ASSERT_EQ(afterOne.StepCount, 1);
  form_->Null00Click();
  ASSERT_EQ(world_->VelV[3], 0);
  const WorldState reset = *world_;
  Control<QAction>("Step1")->trigger();
  Control<QAction>("Step1")->trigger();
  const auto& samples = form_->runWatch().Samples().Samples();
  ASSERT_EQ(samples.size(), 4u);
  const corvanta::RunQuantities one = corvanta::MeasureRun(afterOne, Formula::E);
  ASSERT_NE(one.VelocitySquares, 0);
  EXPECT_TRUE(corvanta::test::SameBits(samples[1].At.VelocitySquares, one.VelocitySquares));
  EXPECT_TRUE(corvanta::test::SameBits(samples[1].At.Spread, one.Spread));
  const corvanta::RunQuantities three = corvanta::MeasureRun(Stepped(reset, Formula::E, 2), Formula::E);
  EXPECT_TRUE(corvanta::test::SameBits(samples[3].At.VelocitySquares, three.VelocitySquares));
  EXPECT_TRUE(corvanta::test::SameBits(samples[3].At.AngularMomentum, three.AngularMomentum));
  EXPECT_TRUE(corvanta::test::SameBits(samples[0].At.Spread, corvanta::MeasureRun(start, Formula::E).Spread));
}

// Export Run replays the run's record: every K-th step in the runner's
// columns, byte for byte, then the three quantities of that step's world.
TEST_F(LabToolsTest, ExportsWriteThePictureAndTheRunnersCsvEveryKSteps) {
  const QString file = Path("run.zel");
  WriteConfig(file, kPair, 0.005L, 0.01L, 0);
  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  Run(StopAt(12));
  const int steps = world_->StepCount;
  const WorldState atGo = *form_->runWatch().RunStart();

  dialogs_.SaveAnswers.push_back(Path("picture.png"));
  form_->ExportPictureClick();
  EXPECT_EQ(dialogs_.LastSetup.DefaultSuffix, QStringLiteral("png"));
  EXPECT_EQ(dialogs_.LastSetup.Folder, QString::fromStdString(tmp_->Path().string()));  // the file's folder
  QImage png;
  ASSERT_TRUE(png.load(Path("picture.png"), "PNG"));
  EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), form_->pictureImage());

  struct Export {
    int Every;
    bool Exact;
  };
  for (const Export e : {Export{1, false}, Export{5, false}, Export{5, true}}) {
    const int every = e.Every;
    SCOPED_TRACE(std::to_string(every) + (e.Exact ? " exact" : ""));
    const QString csv = Path(e.Exact ? "window-5x.csv" : every == 1 ? "window-1.csv" : "window-5.csv");
    dialogs_.CountAnswers.push_back(every);
    dialogs_.ChoiceAnswers.push_back(e.Exact ? 1 : 0);
    dialogs_.SaveAnswers.push_back(csv);
    ExportRunAndWait();
    EXPECT_EQ(dialogs_.LastCountOffered, 1);  // every step: a small run
    EXPECT_EQ(dialogs_.LastSetup.SuggestedName, QStringLiteral("run-run.csv"));  // from run.zel, in its folder
    EXPECT_EQ(dialogs_.LastSetup.Folder, QString::fromStdString(tmp_->Path().string()));
    ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(' ').toStdString();
    const auto exported = Lines(corvanta::test::ReadBytes(LocalFileName(csv)));

    corvanta::test::TestFolder scratch;
    const auto runner = corvanta::test::RunProgram(
        CORVANTA_RUN_PATH,
        {"-q", "-n", std::to_string(steps), "--every", std::to_string(every), "--digits", e.Exact ? "21" : "15",
         "--csv", scratch / "runner.csv", LocalFileName(file)},
        scratch);
    ASSERT_EQ(runner.Code, 0) << runner.Err;
    const auto expected = Lines(corvanta::test::ReadBytes(scratch / "runner.csv"));
    // The same # lines at the top of both: the file, E, euler, 80-bit, dt, K.
    constexpr std::size_t kMeta = 6;
    ASSERT_EQ(exported.size(), expected.size());
    ASSERT_GT(exported.size(), kMeta + 1);
    for (std::size_t i = 0; i < kMeta; ++i) EXPECT_EQ(exported[i], expected[i]) << i;
    EXPECT_EQ(exported[0], "# source: " + LocalFileName(file));
    EXPECT_EQ(exported[1], "# formula: E");
    EXPECT_EQ(exported[4], "# dt: 0.005");
    EXPECT_EQ(exported[5], "# K: " + std::to_string(every));
    EXPECT_EQ(expected[kMeta], "step,t,slot,x,y,z,v,u,w");
    EXPECT_EQ(exported[kMeta], "step,t,slot,x,y,z,v,u,w,spread,smallest_distance,velocity_squares");
    for (std::size_t i = kMeta + 1; i < expected.size(); ++i) {
      // The row is the runner's (its t too), then the step's quantities.
      const std::size_t stepEnd = exported[i].find(','), tEnd = exported[i].find(',', stepEnd + 1);
      const std::string t = exported[i].substr(stepEnd + 1, tEnd - stepEnd - 1);
      ASSERT_EQ(exported[i].substr(0, expected[i].size() + 1), expected[i] + ",") << i;
      const int step = std::stoi(expected[i].substr(0, expected[i].find(',')));
      corvanta::Real time = 0;
      for (int k = 0; k < step; ++k) time += atGo.TimeStep;
      EXPECT_EQ(t, e.Exact ? corvanta::RealToExactText(time) : corvanta::RealToText(time)) << i;
      const corvanta::RunQuantities q = corvanta::MeasureRun(Stepped(atGo, Formula::E, step), Formula::E);
      const auto text = [&](corvanta::Real v) {
        return e.Exact ? corvanta::RealToExactText(v) : corvanta::RealToText(v);
      };
      EXPECT_EQ(exported[i].substr(expected[i].size() + 1),
                text(q.Spread) + "," + text(q.SmallestDistance) + "," + text(q.VelocitySquares))
          << i;
    }
  }
  // Cancelled at the question: no file dialog.
  const int saves = dialogs_.SaveCalls;
  form_->ExportRunClick();
  EXPECT_EQ(dialogs_.SaveCalls, saves);
}

// At 48 live the window measures the Plot page's energy on the step's
// threads, before the step: on every thread count each sample's energy and
// its drift have the bits of the one-thread energy of the world stepped
// alone, through the first merge of the buckets.
TEST_F(LabToolsTest, ThePlotsEnergyOnTheStepsThreadsHasTheBitsOfOneThread) {
  std::vector<TestPondon> crowd;
  for (int k = 0; k < corvanta::MaxPondons; ++k)
    crowd.push_back({corvanta::MaxPondons - k, 0.31L * (k % 7) - 1.1L, 0.23L * (k % 11) - 1.2L,
                     0.19L * (k % 5) - 0.4L + k / 97.0L, 0, 0.01L * k, 0, 0.5L - 0.01L * k,
                     k % 4 == 1 ? 0.8L : 0.3L + 0.013L * k});
  UsePondons(crowd);
  world_->TimeStep = 1e-4L;
  const WorldState start = *world_;
  for (const int threads : {1, 2, 3, 4, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    form_->runController().UseThreads(threads);
    Run(StopAt(start.StepCount + 640));
    const auto& samples = form_->runWatch().Samples().Samples();
    ASSERT_GT(form_->runWatch().Samples().StepsPerSample(), 1);  // merged once at least
    WorldState w = start;
    corvanta::Real first = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
      while (w.StepCount < samples[k].Step) {
        corvanta::AdvanceStep(w, Formula::E);
        ++w.StepCount;
      }
      const corvanta::Real energy = corvanta::RunEnergy(w, Formula::E);
      if (k == 0) first = energy;
      ASSERT_TRUE(corvanta::test::SameBits(samples[k].At.Energy, energy)) << samples[k].Step;
      ASSERT_TRUE(corvanta::test::SameBits(samples[k].At.EnergyError,
                                           k == 0 ? corvanta::Real(0) : std::fabs(energy - first) / std::fabs(first)))
          << samples[k].Step;
    }
    form_->BackToStartClick();
  }
}

// A long export cancelled with its progress dialog's Cancel leaves no file,
// and the window goes on.
TEST_F(LabToolsTest, ACancelledExportLeavesNoFile) {
  UsePondons({{6, 0, 0, 0, 0.1L}, {7, 1, 0, 0}});
  Run(StopAt(30000 - 10));
  dialogs_.CountAnswers.push_back(1);
  const QString csv = Path("cancelled.csv");
  dialogs_.SaveAnswers.push_back(csv);
  form_->ExportRunClick();
  ASSERT_TRUE(form_->exportingRun());
  auto* progress = form_->findChild<QProgressDialog*>(QStringLiteral("ExportRunProgress"));
  ASSERT_NE(progress, nullptr);
  auto* cancel = progress->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  cancel->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->exportingRun(); }, 60000));
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(' ').toStdString();
  EXPECT_FALSE(QFileInfo::exists(csv));
  EXPECT_TRUE(QDir(QString::fromStdString(tmp_->Path().string())).entryList({QStringLiteral("*cancelled*")}, QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return form_->findChild<QProgressDialog*>() == nullptr; }, 1000))
      << "the progress dialog stayed";
}

// The export writes the run as it was when it started: the window goes on
// meanwhile (a run, a second export asked for), and what it does then is
// not in the file.
TEST_F(LabToolsTest, TheWindowGoesOnWhileARunIsExported) {
  const QString file = Path("run.zel");
  WriteConfig(file, kPair, 0.005L, 0.01L, 0);
  dialogs_.OpenAnswers.push_back(file);
  form_->Open1Click();
  Run(StopAt(3000));
  const int steps = world_->StepCount;
  const QString csv = Path("during.csv");
  dialogs_.CountAnswers.push_back(1);
  dialogs_.SaveAnswers.push_back(csv);
  form_->ExportRunClick();
  ASSERT_TRUE(form_->exportingRun());  // the command has returned; the write goes on
  form_->ExportRunClick();
  EXPECT_EQ(dialogs_.Informations.value(dialogs_.Informations.size() - 1),
            QStringLiteral("The run is still being exported."));
  form_->StepClick();  // the record grows by a step; the export's does not
  EXPECT_EQ(world_->StepCount, steps + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->exportingRun(); }, 60000));
  ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(' ').toStdString();
  const auto rows = Lines(corvanta::test::ReadBytes(LocalFileName(csv)));
  ASSERT_EQ(rows.size(), 6 + 1 + static_cast<std::size_t>(steps + 1) * 2);  // # lines, the header, two slots a step
  EXPECT_EQ(rows.back().substr(0, rows.back().find(',')), std::to_string(steps));
}

// The window closed while a run is exported: the write is cancelled and
// waited for, and leaves no file.
TEST_F(LabToolsTest, ClosingTheWindowDuringAnExportLeavesNoFile) {
  UsePondons({{6, 0, 0, 0, 0.1L}, {7, 1, 0, 0}});
  Run(StopAt(30000 - 10));
  dialogs_.CountAnswers.push_back(1);
  const QString csv = Path("closed.csv");
  dialogs_.SaveAnswers.push_back(csv);
  form_->ExportRunClick();
  ASSERT_TRUE(form_->exportingRun());
  form_.reset();
  EXPECT_FALSE(QFileInfo::exists(csv));
  EXPECT_TRUE(QDir(QString::fromStdString(tmp_->Path().string())).entryList({QStringLiteral("*closed*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A write that fails in the background (here the file size limit, as a full
// disk would): the error box names the failure once the export has ended,
// and no file or temporary stays.
TEST_F(LabToolsTest, AnExportThatFailsShowsTheErrorAndLeavesNoFile) {
  UsePondons({{6, 0, 0, 0, 0.1L}, {7, 1, 0, 0}});
  Run(StopAt(20000));
  dialogs_.CountAnswers.push_back(1);
  const QString csv = Path("limited.csv");
  dialogs_.SaveAnswers.push_back(csv);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  rlimit limited = saved;
  limited.rlim_cur = 1 << 16;  // the export's rows are about 2 MB
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  form_->ExportRunClick();
  const bool started = form_->exportingRun();
  const bool ended = QTest::qWaitFor([&] { return !form_->exportingRun(); }, 60000);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  ASSERT_TRUE(started) << dialogs_.Errors.join('|').toStdString();
  ASSERT_TRUE(ended);
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_TRUE(dialogs_.Errors[0].contains(QStringLiteral("File too large"))) << dialogs_.Errors[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(csv));
  EXPECT_TRUE(QDir(QString::fromStdString(tmp_->Path().string()))
                  .entryList({QStringLiteral("*limited*")}, QDir::Files | QDir::Hidden)
                  .isEmpty());
}

// How many rows the export offers to write and warns about comes from the
// recorded run's live pondons, not from the world shown now.
TEST_F(LabToolsTest, TheRowEstimateCountsTheRecordedRunsPondons) {
  std::vector<TestPondon> forty;
  for (int slot = 1; slot <= 40; ++slot) forty.push_back({slot, 0.1L * slot, 0, 0});
  UsePondons(forty);
  RecordStepsWithoutStepping(30000);
  UsePondons({{6, 0, 0, 0}, {7, 1, 0, 0}});  // the world now: two live pondons
  dialogs_.CountAnswers.push_back(1);
  dialogs_.YesNoAnswers.push_back(false);
  form_->ExportRunClick();
  // 40 rows a step, 30001 steps written: over the sane million, so every 2nd is offered.
  EXPECT_EQ(dialogs_.LastCountOffered, 2);
  ASSERT_EQ(dialogs_.Questions.size(), 1);
  EXPECT_TRUE(dialogs_.Questions[0].startsWith(QStringLiteral("The table will have at most 1200040 rows")))
      << dialogs_.Questions[0].toStdString();
  EXPECT_EQ(dialogs_.SaveCalls, 0);  // No: nothing written
  EXPECT_FALSE(form_->exportingRun());
}

}  // namespace

namespace {

// Ctrl+Z in a text field undoes the typing there; elsewhere it undoes the
// last run.
// Exports ask before replacing a file, and never write the configuration
// or its commentary, whatever name leads there; Save As still overwrites
// without asking.
TEST_F(LabToolsTest, ExportsAskBeforeReplacingAndNeverWriteTheOpenFiles) {
  const QString config = Path("run.zel"), notes = Path("run.txt"), old = Path("old.csv");
  WriteConfig(config, kPair, 0.005L, 0.01L, 0);
  WriteBytes(notes, "notes");
  dialogs_.OpenAnswers.push_back(config);
  form_->Open1Click();
  Run(StopAt(3));
  const QByteArray configBytes = ReadBytes(config);
  ASSERT_EQ(::symlink(LocalFileName(config).c_str(), LocalFileName(Path("link.csv")).c_str()), 0);
  ASSERT_EQ(::link(LocalFileName(notes).c_str(), LocalFileName(Path("hard.png")).c_str()), 0);
  const struct {
    const char* What;
    void (TMainForm::*Export)();
    QString Target;
  } refused[] = {
      {"the configuration", &TMainForm::ExportRunClick, config},
      {"a link to it", &TMainForm::ExportRunClick, Path("link.csv")},
      {"its commentary", &TMainForm::ExportPictureClick, notes},
      {"a hard link to the commentary", &TMainForm::ExportPictureClick, Path("hard.png")},
      {"the configuration by another way", &TMainForm::ExportPictureClick, Path("sub/../run.zel")},
  };
  ASSERT_TRUE(QDir().mkpath(Path("sub")));
  for (const auto& r : refused) {
    SCOPED_TRACE(r.What);
    dialogs_.Errors.clear();
    dialogs_.Questions.clear();
    dialogs_.SaveAnswers.push_back(r.Target);
    dialogs_.YesNoAnswers.push_back(true);  // never asked
    dialogs_.CountAnswers.assign(1, 1);     // Export Run's every K steps
    ((*form_).*r.Export)();
    dialogs_.YesNoAnswers.clear();
    dialogs_.CountAnswers.clear();
    ASSERT_EQ(dialogs_.Errors.size(), 1);
    EXPECT_TRUE(dialogs_.Errors[0].contains(QStringLiteral("an export never replaces it"))) << dialogs_.Errors[0].toStdString();
    EXPECT_TRUE(dialogs_.Questions.isEmpty());
  }
  EXPECT_EQ(ReadBytes(config), configBytes);
  EXPECT_EQ(ReadBytes(notes), QByteArray("notes"));

  // An existing file: asked; No keeps it, Yes replaces it. A new one: not asked.
  dialogs_.Errors.clear();
  dialogs_.Questions.clear();
  WriteBytes(old, "old");
  for (const bool replace : {false, true}) {
    dialogs_.SaveAnswers.push_back(old);
    dialogs_.YesNoAnswers.push_back(replace);
    dialogs_.CountAnswers.push_back(1);
    ExportRunAndWait();
    EXPECT_EQ(ReadBytes(old).startsWith("# source: "), replace);
  }
  EXPECT_EQ(dialogs_.Questions, QStringList({old + " already exists. Replace it?", old + " already exists. Replace it?"}));
  dialogs_.SaveAnswers.push_back(Path("new.png"));
  form_->ExportPictureClick();
  EXPECT_EQ(dialogs_.Questions.size(), 2);
  EXPECT_TRUE(QFile::exists(Path("new.png")));

  // Save As onto an existing file overwrites without a question.
  dialogs_.SaveAnswers.push_back(old);
  form_->Saveas1Click();
  EXPECT_EQ(dialogs_.Questions.size(), 2);
  EXPECT_EQ(ReadBytes(old).size(), configBytes.size());
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
}

TEST_F(LabToolsTest, CtrlZUndoesTheTypingInAFieldAndTheRunElsewhere) {
  ShowActive();
  const WorldState moving = *world_;
  Run(StopAt(3));
  const WorldState ran = *world_;
  auto* edit = Control<QLineEdit>("EditDT");
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));
  const QString before = edit->text();
  QTest::keyClicks(edit, QStringLiteral("5"));
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), before);
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, ran), "");

  auto* table = Control<QWidget>("VelonsTable");
  table->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }, 1000));
  QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(corvanta::test::FirstDifference(*world_, moving), "");
}

}  // namespace

namespace {

class RestoreTest : public LabToolsTest {
 protected:
  // ring.zel and collapse.zel, each with its own filler bytes and commentary.
  void SetUp() override {
    LabToolsTest::SetUp();
    ring_ = Path("ring.zel");
    collapse_ = Path("collapse.zel");
    MakeFile(ring_, kCluster, "\x11\x22\x33", "ring's notes");
    MakeFile(collapse_, kPair, "\x44\x55\x66", "collapse's notes");
  }
  void MakeFile(const QString& file, const std::vector<TestPondon>& pondons, const char* filler,
                const char* notes) {
    WriteConfig(file, pondons, 0.002L, 0.01L, 0);
    QByteArray bytes = ReadBytes(file);
    bytes.replace(corvanta::config_offset::Filler, 3, filler);
    WriteBytes(file, bytes);
    WriteBytes(QString(file).replace(QStringLiteral(".zel"), QStringLiteral(".txt")), notes);
  }
  void Open(const QString& file) {
    dialogs_.OpenAnswers.push_back(file);
    form_->Open1Click();
  }
  QString Memo() const { return Control<QPlainTextEdit>("Comment")->toPlainText(); }
  // Bytes 21-23 of what Save As writes now.
  QByteArray SavedFiller() {
    const QString copy = Path("copy.zel");
    dialogs_.SaveAnswers.push_back(copy);
    form_->Saveas1Click();
    return ReadBytes(copy).mid(corvanta::config_offset::Filler, 3);
  }
  // The window names the file, the start file names it on disk, the page
  // holds its notes, and Save As writes its filler.
  void ExpectShows(const QString& file, const char* filler, const char* notes) {
    EXPECT_EQ(world_->CurrentFile, LocalFileName(file));
    EXPECT_EQ(Control<QLineEdit>("FName")->text(), file);
    EXPECT_EQ(StartFile(), file.toLocal8Bit());
    EXPECT_EQ(Memo(), QString::fromLatin1(notes));
    EXPECT_EQ(SavedFiller(), QByteArray(filler));
  }

  QString ring_, collapse_;
};

TEST_F(RestoreTest, UndoAndBackToStartBringBackOneFilesStateWhole) {
  struct Case {
    const char* What;
    void (TMainForm::*Restore)();
  };
  const Case cases[] = {
      {"Undo after an Open", &TMainForm::UndoClick},
      {"Back to Start after an Open", &TMainForm::BackToStartClick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Open(ring_);
    Run(StopAt(3));
    Open(collapse_);
    ASSERT_EQ(Memo(), QStringLiteral("collapse's notes"));
    ((*form_).*c.Restore)();
    EXPECT_NE(world_->CurrentFile, LocalFileName(collapse_));
    ExpectShows(ring_, "\x11\x22\x33", "ring's notes");
  }
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
}

TEST_F(RestoreTest, TypedNotesAreAskedAboutForTheirOwnFileBeforeARestore) {
  Open(ring_);
  Open(collapse_);
  auto* memo = Control<QPlainTextEdit>("Comment");
  memo->setPlainText(QStringLiteral("typed for collapse"));
  dialogs_.YesNoAnswers.push_back(true);
  form_->UndoClick();
  ASSERT_EQ(dialogs_.Questions.size(), 1);
  EXPECT_EQ(ReadBytes(Path("collapse.txt")), QByteArray("typed for collapse"));
  EXPECT_EQ(ReadBytes(Path("ring.txt")), QByteArray("ring's notes"));
  EXPECT_EQ(Memo(), QStringLiteral("ring's notes"));
  // Leaving the page now asks nothing: it shows ring.txt as it is.
  form_->CommentExit();
  EXPECT_EQ(dialogs_.Questions.size(), 1);

  // A file without notes: an empty page, not the other file's.
  QFile::remove(Path("ring.txt"));
  Open(collapse_);
  form_->UndoClick();
  EXPECT_EQ(Memo(), QString());
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
}

// A restore during a run ends the run first, as Stop does: the window is
// stopped and in line with the restored file (Ctrl+Z twice after Go brought
// the figure back while the run went on, Go disabled).
TEST_F(RestoreTest, ARestoreDuringARunEndsTheRunFirst) {
  for (const bool backToStart : {false, true}) {
    SCOPED_TRACE(backToStart ? "Back to Start" : "Undo twice");
    form_->Spiral1Click();
    Open(ring_);
    Run(StopAt(2));
    Open(collapse_);
    const WorldState before = *world_;
    bool restored = false;
    Run([&] {
      if (restored || world_->StepCount < before.StepCount + 3) return;
      restored = true;
      if (backToStart) {
        form_->BackToStartClick();
      } else {
        form_->UndoClick();
        form_->UndoClick();
      }
      EXPECT_TRUE(world_->StopRequested);
    });
    ASSERT_TRUE(restored);
    EXPECT_EQ(form_->runDepth(), 0);
    EXPECT_EQ(Go()->text(), QStringLiteral("Go"));
    EXPECT_TRUE(world_->StopRequested);
    if (backToStart) {
      EXPECT_EQ(world_->StepCount, before.StepCount);
      EXPECT_TRUE(Go()->isEnabled());
      ExpectShows(collapse_, "\x44\x55\x66", "collapse's notes");
    } else {
      EXPECT_EQ(world_->CurrentFile, LocalFileName(ring_));
      EXPECT_EQ(Memo(), QStringLiteral("ring's notes"));
    }
    // The window runs again at once.
    const std::int32_t from = world_->StepCount;
    if (Go()->isEnabled()) Run(StopAt(from + 2));
  }
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(u'|').toStdString();
}

}  // namespace
