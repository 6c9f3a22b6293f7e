// corvanta-run --video: the pictures of --frames, encoded by ffmpeg, with
// the frame count, size and rate asked for; and what happens where ffmpeg
// is missing, fails or the name is bad.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/world_state.h"
#include "support/test_folder.h"
#include "support/video_probe.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string err;
};

using test::DecodedFrames;
using test::HaveFfmpeg;
using test::ProbeVideo;

std::string Quoted(const std::string& s) { return test::ShellQuoted(s); }

// Slot 6 stands still 60 pixels right of the centre; slot 8 starts 60 left
// and goes down 6 pixels a step (at the start scale, dt 0.1, formula zero).
WorldState MovingWorld() {
  WorldState w;
  w.PondonCount = MaxPondons;
  w.TimeStep = 0.1L;
  for (int i : {6, 8}) w.Present[i] = 1;
  w.PosX[6] = 1;
  w.PosX[8] = -1;
  w.VelW[8] = 1;
  return w;
}

class RunnerVideo : public testing::Test {
 protected:
  void SetUp() override {
    WorldState w = MovingWorld();
    WriteConfigFile(w, dir_ / "in.zel", DeviceWait::Never);
  }

  // env: words before the program (e.g. "PATH=/x").
  Outcome Run(const std::vector<std::string>& args, const std::string& env = "") const {
    std::string command = "env " + env + " " + Quoted(CORVANTA_RUN_PATH) + " -q";
    for (const auto& a : args) command += " " + Quoted(a);
    const std::string err = dir_ / "stderr.txt";
    command += " </dev/null >/dev/null 2>" + Quoted(err);
    const int status = std::system(command.c_str());
    Outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadBytes(err)};
    fs::remove(err);
    return o;
  }

  static std::string Probe(const std::string& video) { return ProbeVideo(video); }
  static std::vector<std::string> Decoded(const std::string& video, int width, int height) {
    return DecodedFrames(video, width, height);
  }
  static int Green(const std::string& frame, int width, int x, int y) { return test::GreenAt(frame, width, x, y); }

  test::TestFolder dir_;
};

TEST_F(RunnerVideo, HasAFramePerRecordedStepAtThePictureSize) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string Probed;  // frames width height rate codec
  } cases[] = {
      {"run.mp4", {"-n", "5", "--every", "2", "--size", "200x100"}, "3 200 100 25/1 h264"},
      {"run.webm", {"-n", "4", "--size", "200x100", "--fps", "10"}, "5 200 100 10/1 vp9"},
      // Odd sides get one black row or column more: yuv420p halves both.
      {"odd.MP4", {"-n", "6", "--every", "3", "--size", "101x51", "--fps", "50"}, "3 102 52 50/1 h264"},
      {"start.mp4", {"-n", "0"}, "1 596 204 25/1 h264"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"-f", "zero", "--video", dir_ / c.Name, dir_ / "in.zel"});
    const Outcome o = Run(args);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Probe(dir_ / c.Name), c.Probed);
  }
  // No hidden file of ffmpeg's is left beside them.
  for (const auto& name : dir_.Entries()) EXPECT_NE(name[0], '.') << name;
}

// The frames are the pictures of --frames, in order: slot 8 is where step
// 0, 2 and 4 put it, slot 6 stays, and nothing lit lies between.
TEST_F(RunnerVideo, FramesShowThePondonsWhereTheStepsPutThem) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  ASSERT_EQ(Run({"-n", "5", "-f", "zero", "--every", "2", "--size", "200x100", "--video", dir_ / "run.mp4",
                 dir_ / "in.zel"}).code,
            0);
  const auto frames = Decoded(dir_ / "run.mp4", 200, 100);
  ASSERT_EQ(frames.size(), 3u);
  const int row[] = {50, 62, 74};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(Green(frames[k], 200, 40, row[k]), 60);
    EXPECT_GT(Green(frames[k], 200, 160, 50), 60);
    for (int other : row)
      if (other != row[k]) {
        EXPECT_LT(Green(frames[k], 200, 40, other), 30) << other;
      }
    EXPECT_LT(Green(frames[k], 200, 100, 50), 30);
  }
}

TEST_F(RunnerVideo, WhatCannotBeAVideoIsRefusedAndLeavesNoFile) {
  const std::string old = "an earlier video";
  test::WriteBytes(dir_ / "kept.mp4", old);
  fs::create_directories(dir_ / "empty-bin");
  fs::create_directories(dir_ / "folder.mp4");
  const struct {
    const char* What;
    std::vector<std::string> Args;
    std::string Env;
    int Code;
    std::string Message;
    std::string Target;
  } cases[] = {
      {"no ffmpeg on PATH", {"--video", dir_ / "kept.mp4"}, "PATH=" + (dir_ / "empty-bin"), 1,
       "needs ffmpeg, which is not installed", "kept.mp4"},
      {"another kind of video", {"--video", dir_ / "run.avi"}, "", 2, "Bad value for --video: '", "run.avi"},
      {"no suffix", {"--video", dir_ / "run"}, "", 2, "(a .mp4 or .webm file)", "run"},
      {"no frames a second", {"--video", dir_ / "run.mp4", "--fps", "0"}, "", 2, "Bad value for --fps: '0'",
       "run.mp4"},
      {"too many", {"--video", dir_ / "run.mp4", "--fps", "241"}, "", 2, "Bad value for --fps", "run.mp4"},
      {"the picture's file", {"--video", dir_ / "same.mp4", "--png", dir_ / "same.mp4"}, "", 2,
       "name the same file", "same.mp4"},
      {"a folder of a video's name", {"--video", dir_ / "folder.mp4"}, "", 1, "is none", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> args = {"-n", "3", "-f", "zero"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.push_back(dir_ / "in.zel");
    const Outcome o = Run(args, c.Env);
    EXPECT_EQ(o.code, c.Code) << o.err;
    EXPECT_NE(o.err.find(c.Message), std::string::npos) << o.err;
    if (!c.Target.empty() && c.Target != "kept.mp4") {
      EXPECT_FALSE(fs::exists(dir_ / c.Target));
    }
  }
  EXPECT_EQ(test::ReadBytes(dir_ / "kept.mp4"), old);
  for (const auto& name : dir_.Entries()) EXPECT_NE(name[0], '.') << name;
}

// ffmpeg cannot write there: its message names the file, the code is 1 and
// an older video of that name stays.
TEST_F(RunnerVideo, AVideoFfmpegCannotWriteFailsWithCodeOne) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  const Outcome missing = Run({"-n", "3", "-f", "zero", "--video", dir_ / "no/such/folder/run.mp4", dir_ / "in.zel"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find(dir_ / "no/such/folder/run.mp4"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find(".part-"), std::string::npos) << missing.err;
}

// An arithmetic error at step k: the video holds the frames up to step k-1
// and the code is 3, as every output receives the state before the error.
TEST_F(RunnerVideo, AnArithmeticErrorKeepsTheFramesBeforeIt) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  WorldState w = MovingWorld();
  w.ParamA[6] = w.ParamA[8] = 1;
  w.ParamB[6] = w.ParamB[8] = 1;
  w.PosX[8] = 1;  // slot 8 starts on slot 6: E has no value at r = 0
  w.VelW[8] = 0;
  WriteConfigFile(w, dir_ / "same-place.zel", DeviceWait::Never);
  const Outcome o = Run({"-n", "10", "-f", "E", "--video", dir_ / "run.mp4", dir_ / "same-place.zel"});
  ASSERT_EQ(o.code, 3) << o.err;
  EXPECT_EQ(Probe(dir_ / "run.mp4"), "1 596 204 25/1 h264");
}

}  // namespace
}  // namespace corvanta
