// File > Export Movie: the recorded run replayed into a video at the
// picture's size, in the window's view, one frame after step 0 and every
// K-th step; and the boxes where there is no run, no ffmpeg or no video
// name, and no file after a cancel.

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <string>

#include "app/picture_area.h"
#include "core/time_step.h"
#include "picture/picture.h"
#include "run_fixture.h"
#include "support/video_probe.h"

namespace {

using corvanta::Formula;
using corvanta::WorldState;

const std::vector<TestPondon> kTrio = {
    {1, 0.6L, 0.1L, -0.2L, 0.0L, 0.1L, 0.0L, 0.3L, 0.8L},
    {6, -0.4L, -0.3L, 0.2L, 0.2L, 0.0L, -0.1L, -0.2L, 1.2L},
    {9, 0.1L, 0.5L, 0.4L, -0.1L, 0.0L, 0.2L, 0.5L, 0.6L},
};

class MovieExportTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    UsePondons(kTrio);
    world_->TimeStep = 0.002L;
    Go()->setEnabled(true);
  }
  std::string Local(const QString& path) const { return path.toLocal8Bit().toStdString(); }
  // Export Movie, its background write waited for.
  void ExportMovieAndWait() {
    form_->ExportMovieClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form_->exportingRun(); }, 60000)) << "the export did not end";
  }
};

TEST_F(MovieExportTest, TheRunIsReplayedFrameByFrameInTheWindowsView) {
  if (!corvanta::test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  // A turned view: the frames must take it, not the runner's unturned one.
  world_->SceneAngles.Phi = 0.4L;
  world_->SceneAngles.Teta = -0.3L;
  const WorldState atGo = *world_;
  Run(StopAt(40));
  const std::int64_t steps = world_->StepCount - atGo.StepCount;
  ASSERT_GE(steps, 40);
  const QString movie = TmpPath("run.mp4");
  dialogs_.CountAnswers.push_back(8);
  dialogs_.SaveAnswers.push_back(movie);
  ExportMovieAndWait();
  ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(' ').toStdString();
  ASSERT_EQ(dialogs_.CountQuestions.size(), 1);
  EXPECT_TRUE(dialogs_.CountQuestions[0].contains(QStringLiteral("25 frames a second")));
  EXPECT_EQ(dialogs_.LastCountOffered, 1);  // a frame every step: a short run

  const QSize size = form_->pictureArea()->size();
  const int width = size.width() + size.width() % 2, height = size.height() + size.height() % 2;
  EXPECT_EQ(corvanta::test::ProbeVideo(Local(movie)),
            std::to_string(steps / 8 + 1) + " " + std::to_string(width) + " " + std::to_string(height) +
                " 25/1 h264");
  // Each frame shows the pondons where the steps put them, seen as the window sees them.
  const auto frames = corvanta::test::DecodedFrames(Local(movie), width, height);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(steps / 8 + 1));
  QImage black(size, QImage::Format_RGB32);
  black.fill(corvanta::picture::BackgroundColour);
  WorldState w = atGo;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    WorldState expected = w;
    const QImage picture = corvanta::picture::DrawPondons(expected, black, false);
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if ((picture.pixel(x, y) | 0xFF000000u) == corvanta::picture::PondonColour) {
          ++lit;
          EXPECT_GT(corvanta::test::GreenAt(frames[f], width, x, y), 60) << x << "," << y;
        }
    EXPECT_EQ(lit, 3);
    for (int k = 0; k < 8; ++k) corvanta::AdvanceStep(w, Formula::E);
  }
}

TEST_F(MovieExportTest, NoRunNoFfmpegOrNoVideoNameIsSaidInABox) {
  // No run recorded yet.
  form_->ExportMovieClick();
  ASSERT_EQ(dialogs_.Informations.size(), 1);
  EXPECT_TRUE(dialogs_.Informations[0].contains(QStringLiteral("No run has been recorded")));
  EXPECT_EQ(dialogs_.SaveCalls, 0);

  Run(StopAt(5));
  // ffmpeg missing: said before anything is asked.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", Local(TmpPath("nothing-here")).c_str(), 1);
  form_->ExportMovieClick();
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_TRUE(dialogs_.Errors[0].contains(QStringLiteral("needs ffmpeg"))) << dialogs_.Errors[0].toStdString();
  EXPECT_TRUE(dialogs_.CountQuestions.isEmpty());
  EXPECT_EQ(dialogs_.SaveCalls, 0);

  if (!corvanta::test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  dialogs_.Errors.clear();
  dialogs_.CountAnswers.push_back(1);
  dialogs_.SaveAnswers.push_back(TmpPath("run.gif"));
  form_->ExportMovieClick();
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_TRUE(dialogs_.Errors[0].contains(QStringLiteral(".mp4 or a .webm"))) << dialogs_.Errors[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(TmpPath("run.gif")));
}

// A long export cancelled in its progress dialog leaves no file, hidden or
// not; while it writes, a second export is refused and the window goes on.
TEST_F(MovieExportTest, ACancelledMovieLeavesNoFile) {
  if (!corvanta::test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  Run(StopAt(3000));
  dialogs_.CountAnswers.push_back(1);
  const QString movie = TmpPath("cancelled.webm");
  dialogs_.SaveAnswers.push_back(movie);
  form_->ExportMovieClick();
  ASSERT_TRUE(form_->exportingRun());  // the command has returned; the write goes on
  form_->ExportMovieClick();
  EXPECT_EQ(dialogs_.Informations.value(dialogs_.Informations.size() - 1),
            QStringLiteral("The run is still being exported."));
  auto* progress = form_->findChild<QProgressDialog*>(QStringLiteral("ExportMovieProgress"));
  ASSERT_NE(progress, nullptr);
  auto* cancel = progress->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  cancel->click();  // as the user does
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->exportingRun(); }, 60000));
  EXPECT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join(' ').toStdString();
  EXPECT_FALSE(QFileInfo::exists(movie));
  EXPECT_TRUE(QDir(QString::fromStdString(tmp_->Path().string()))
                  .entryList({QStringLiteral("*cancelled*")}, QDir::Files | QDir::Hidden)
                  .isEmpty());
}

// ffmpeg cannot write where the movie is to go: the error box names the
// file once the export has ended, and nothing is left.
TEST_F(MovieExportTest, AMovieFfmpegCannotWriteIsAnErrorBox) {
  if (!corvanta::test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  Run(StopAt(20));
  dialogs_.CountAnswers.push_back(1);
  const QString movie = TmpPath("gone/run.mp4");
  ASSERT_TRUE(QDir().mkpath(TmpPath("gone")));
  dialogs_.SaveAnswers.push_back(movie);
  ASSERT_TRUE(QDir(TmpPath("gone")).removeRecursively());  // the folder goes after the dialog
  ExportMovieAndWait();
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_TRUE(dialogs_.Errors[0].contains(movie)) << dialogs_.Errors[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(movie));
}

}  // namespace
