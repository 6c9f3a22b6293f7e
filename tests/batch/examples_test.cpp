// The example configurations as a user meets them: each is what the
// generator makes; its commentary says what to watch, names its formula in
// the line the programs read ("Formula: SP"), the time step and the
// annihilation switch the file holds; corvanta-run runs it under that
// formula without being told; and what the commentary promises happens
// under that formula and time step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/commentary.h"
#include "core/commentary_formula.h"
#include "core/config_file.h"
#include "core/number_text.h"
#include "core/time_step.h"
#include "core/world_state.h"
#include "support/run_program.h"
#include "support/test_folder.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

std::set<std::string> ZelNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".zel") names.insert(e.path().filename().string());
  return names;
}

std::string ExamplePath(const std::string& name) { return std::string(CORVANTA_EXAMPLES_DIR) + "/" + name; }

// The value of the commentary's line "Key: value", or "" when there is none.
std::string LineValue(const std::string& text, const std::string& key) {
  const std::string start = key + ": ";
  std::size_t at = text.rfind("\n" + start);
  if (at == std::string::npos) return "";
  at += 1 + start.size();
  return text.substr(at, text.find('\n', at) - at);
}

std::string CommentaryOf(const std::string& zel) {
  const auto name = CommentaryName(zel);
  if (!name) return "";
  const auto commentary = LoadCommentary(*name);
  return commentary ? commentary->Text : "";
}

WorldState Loaded(const std::string& path) {
  WorldState w;
  w.PondonCount = MaxPondons;
  ReadConfigFileOrThrow(w, path);
  RestoreConfig(w);
  return w;
}

TEST(Examples, AreWhatTheGeneratorMakes) {
  test::TestFolder made;
  const test::ProgramResult r = test::RunProgram(CORVANTA_MAKE_EXAMPLES_PATH, {made.Path().string()}, made);
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::set<std::string> shipped = ZelNames(CORVANTA_EXAMPLES_DIR);
  EXPECT_GE(shipped.size(), 5u);
  EXPECT_EQ(ZelNames(made.Path()), shipped);
  for (const std::string& name : shipped)
    EXPECT_EQ(test::ReadBytes(made / name), test::ReadBytes(ExamplePath(name)))
        << name << " differs from what make_examples writes";
}

// Where an example means zero it holds exactly +0: no rounding residue of a
// sine at a multiple of pi (-3.8e-20 where a slot sits on an axis) and no -0,
// which the listing shows as "-0" and which changes the sign a law term gets.
TEST(Examples, HoldExactZerosWhereZeroIsMeant) {
  for (const std::string& name : ZelNames(CORVANTA_EXAMPLES_DIR)) {
    SCOPED_TRACE(name);
    const WorldState w = Loaded(ExamplePath(name));
    for (int i = 1; i <= MaxPondons; ++i) {
      if (w.Present[i] == 0) continue;
      for (const Real v : {w.PosX[i], w.PosY[i], w.PosZ[i], w.VelV[i], w.VelU[i], w.VelW[i]}) {
        EXPECT_FALSE(v != 0 && fabsl(v) < 1e-15L) << "slot " << i << " holds " << RealToText(v, '.');
        EXPECT_FALSE(v == 0 && std::signbit(v)) << "slot " << i << " holds -0";
      }
    }
  }
}

TEST(Examples, SayWhatToWatchAndRunTheFormulaTheirCommentaryNames) {
  test::TestFolder scratch;
  for (const std::string& name : ZelNames(CORVANTA_EXAMPLES_DIR)) {
    SCOPED_TRACE(name);
    const std::string path = ExamplePath(name);
    WorldState w;
    ASSERT_NO_THROW(w = Loaded(path));
    int live = 0;
    for (int i = 1; i <= MaxPondons; ++i) live += w.Present[i] != 0;
    EXPECT_GE(live, 2);

    const std::string text = CommentaryOf(path);
    ASSERT_FALSE(text.empty()) << "no commentary beside it";
    EXPECT_NE(text.find("What to watch: "), std::string::npos);
    const auto formula = CommentaryFormula(text);
    ASSERT_TRUE(formula.has_value()) << "Formula: '" << LineValue(text, "Formula") << "'";
    EXPECT_EQ(LineValue(text, "Formula"), CommentaryFormulaName(*formula));  // the one such line
    EXPECT_EQ(LineValue(text, "Time step"), RealToText(w.TimeStep));
    EXPECT_EQ(LineValue(text, "Annihilation").substr(0, 3), w.AnnOn != 0 ? "on " : "off");

    // The runner, told no formula, runs the commentary's: the same bytes as
    // the core under that formula.
    const std::string out = scratch / "out.zel";
    const test::ProgramResult r = test::RunProgram(CORVANTA_RUN_PATH, {"-q", "-n", "300", "-o", out, path}, scratch);
    ASSERT_EQ(r.Code, 0) << r.Err;
    for (int s = 0; s < 300; ++s) AdvanceStep(w, *formula);
    CaptureConfig(w);
    EXPECT_EQ(test::ReadBytes(out), std::string(w.Record.Bytes.begin(), w.Record.Bytes.end()));
  }
}

// --- What each commentary promises, under its formula and time step ---

// The example run from its file under the formula its commentary names;
// after every step `watch` sees the world and the step's number.
void RunExample(const std::string& name, long steps, const std::function<void(const WorldState&, long)>& watch,
                std::optional<Formula> law = std::nullopt) {
  const std::string path = ExamplePath(name + ".zel");
  WorldState w = Loaded(path);
  const Formula f = law ? *law : CommentaryFormula(CommentaryOf(path)).value_or(Formula::E);
  watch(w, 0);
  for (long s = 1; s <= steps; ++s) {
    AdvanceStep(w, f);
    watch(w, s);
  }
}

double Distance(const WorldState& w, int a, int b) {
  const double dx = static_cast<double>(w.PosX[a] - w.PosX[b]), dy = static_cast<double>(w.PosY[a] - w.PosY[b]),
               dz = static_cast<double>(w.PosZ[a] - w.PosZ[b]);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<int> LiveSlots(const WorldState& w) {
  std::vector<int> live;
  for (int i = 1; i <= MaxPondons; ++i)
    if (w.Present[i] != 0) live.push_back(i);
  return live;
}

// Each live slot's distance from the centroid of the live slots.
std::vector<double> FromTheMiddle(const WorldState& w) {
  const std::vector<int> live = LiveSlots(w);
  double c[3] = {0, 0, 0};
  for (int i : live) {
    c[0] += static_cast<double>(w.PosX[i]);
    c[1] += static_cast<double>(w.PosY[i]);
    c[2] += static_cast<double>(w.PosZ[i]);
  }
  std::vector<double> r;
  for (int i : live) {
    const double d[3] = {static_cast<double>(w.PosX[i]) - c[0] / live.size(),
                         static_cast<double>(w.PosY[i]) - c[1] / live.size(),
                         static_cast<double>(w.PosZ[i]) - c[2] / live.size()};
    r.push_back(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  }
  return r;
}

double Spread(const WorldState& w) {  // root mean square distance from the centroid
  double sum = 0;
  const std::vector<double> r = FromTheMiddle(w);
  for (double d : r) sum += d * d;
  return std::sqrt(sum / r.size());
}

// The distance of the two live slots of a pair over the run: its range, and
// the steps between its successive smallest values.
struct Swing {
  double Least = 1e9, Most = 0;
  std::vector<long> Minima;
};

Swing PairSwing(const std::string& name, long steps) {
  Swing s;
  double before = 0, last = 0;
  RunExample(name, steps, [&](const WorldState& w, long step) {
    const std::vector<int> live = LiveSlots(w);
    const double d = Distance(w, live.at(0), live.at(1));
    s.Least = std::min(s.Least, d);
    s.Most = std::max(s.Most, d);
    if (step >= 2 && last < before && last <= d) s.Minima.push_back(step - 1);
    before = last;
    last = d;
  });
  return s;
}

// "the distance swings between 2.2 and 3.7, once every 1800 steps"
TEST(ExamplePromises, TheBoundPairSwingsBetween22And37OnceEvery1800Steps) {
  const Swing s = PairSwing("bound-pair", 5600);
  EXPECT_NEAR(s.Least, 2.2, 0.01);
  EXPECT_NEAR(s.Most, 3.7, 0.05);
  ASSERT_GE(s.Minima.size(), 3u);
  for (std::size_t i = 1; i < s.Minima.size(); ++i) EXPECT_NEAR(s.Minima[i] - s.Minima[i - 1], 1800, 90) << i;
}

// "swings about the distance 1.99, between 1.6 and 2.4, once every 320 steps"
TEST(ExamplePromises, TheSePairSwingsBetween16And24OnceEvery320Steps) {
  const Swing s = PairSwing("se-pair", 1000);
  EXPECT_NEAR(s.Least, 1.6, 0.01);
  EXPECT_NEAR(s.Most, 2.4, 0.03);
  EXPECT_NEAR((s.Least + s.Most) / 2, 1.99, 0.03);
  ASSERT_GE(s.Minima.size(), 3u);
  for (std::size_t i = 1; i < s.Minima.size(); ++i) EXPECT_NEAR(s.Minima[i] - s.Minima[i - 1], 320, 16) << i;
}

// "the twelve edges stay 2.000 long: the octahedron turns as one rigid body,
// once every 10500 steps, for as long as it runs (tried for 50000 steps).
// Under E-Pondons the same cluster falls together and through itself."
TEST(ExamplePromises, TheSpClusterTurnsRigidlyFor50000StepsAndFallsUnderE) {
  double worst = 0;
  WorldState start, turned;
  long lastEdges = -1;
  RunExample("sp-cluster", 50000, [&](const WorldState& w, long step) {
    const std::vector<int> live = LiveSlots(w);
    ASSERT_EQ(live.size(), 6u);
    int edges = 0;
    for (std::size_t a = 0; a < live.size(); ++a)
      for (std::size_t b = a + 1; b < live.size(); ++b) {
        if (a / 2 == b / 2) continue;  // opposite corners: no edge
        worst = std::max(worst, std::fabs(Distance(w, live[a], live[b]) - 2));
        ++edges;
      }
    lastEdges = edges;
    if (step == 0) start = w;
    if (step == 10472) turned = w;  // 2 pi / 0.3 time units: one turn
  });
  EXPECT_EQ(lastEdges, 12);
  EXPECT_LT(worst, 0.0005) << "an edge did not stay 2.000 long";
  for (int i : LiveSlots(start)) {
    EXPECT_NEAR(static_cast<double>(turned.PosX[i]), static_cast<double>(start.PosX[i]), 0.01) << i;
    EXPECT_NEAR(static_cast<double>(turned.PosZ[i]), static_cast<double>(start.PosZ[i]), 0.01) << i;
  }
  double closest = 9;
  RunExample("sp-cluster", 5000, [&](const WorldState& w, long) {
    const std::vector<int> live = LiveSlots(w);
    for (std::size_t a = 0; a < live.size(); ++a)
      for (std::size_t b = a + 1; b < live.size(); ++b) closest = std::min(closest, Distance(w, live[a], live[b]));
  }, Formula::E);
  EXPECT_LT(closest, 0.1) << "under E the cluster does not fall through itself";
}

// "after about 800 steps the pondons cross the middle and spread out again.
// Slots 1 to 5 move along x only"
TEST(ExamplePromises, TheRingCrossesTheMiddleAfter800StepsAndItsFirstFiveSlotsMoveAlongX) {
  double least = 1e9, atEnd = 0, atStart = 0;
  long densest = -1;
  WorldState start;
  bool offX = false;
  RunExample("ring", 1600, [&](const WorldState& w, long step) {
    if (step == 0) {
      start = w;
      atStart = Spread(w);
    }
    for (int i = 1; i <= 5; ++i) offX |= w.PosY[i] != start.PosY[i] || w.PosZ[i] != start.PosZ[i];
    const double spread = Spread(w);
    if (spread < least) {
      least = spread;
      densest = step;
    }
    atEnd = spread;
  });
  EXPECT_NEAR(densest, 800, 50);
  EXPECT_LT(least, atStart / 2);
  EXPECT_GT(atEnd, 3 * least) << "the ring does not spread out again";
  EXPECT_FALSE(offX) << "a slot of 1 to 5 moved along y or z";
}

// "after about 1000 steps the cloud is at its densest ... spreads out again.
// One of them is flung far out: by step 4000 it is more than 7 from the
// middle, the others within 3."
TEST(ExamplePromises, TheCollapseIsDensestAfter1000StepsAndFlingsOneFarOut) {
  double least = 1e9;
  long densest = -1;
  std::vector<double> atEnd;
  RunExample("collapse", 4000, [&](const WorldState& w, long step) {
    const double spread = Spread(w);
    if (spread < least) {
      least = spread;
      densest = step;
    }
    if (step == 4000) atEnd = FromTheMiddle(w);
  });
  EXPECT_NEAR(densest, 1000, 60);
  ASSERT_EQ(atEnd.size(), 20u);
  std::sort(atEnd.begin(), atEnd.end());
  EXPECT_GT(atEnd[19], 7);
  EXPECT_LT(atEnd[18], 3);
}

// "after about 920 steps slots 6 and 7 vanish ... Slots 8 and 10 pass
// through each other ... they drift on down the picture" (+z: down at the
// start view)
TEST(ExamplePromises, TheAnnihilationPairVanishesAfter920StepsAndTheOtherPairDriftsOn) {
  long vanished = -1;
  WorldState atVanishing, atEnd;
  RunExample("annihilation", 3000, [&](const WorldState& w, long step) {
    if (vanished < 0 && w.Present[6] == 0) {
      vanished = step;
      atVanishing = w;
      EXPECT_EQ(w.Present[7], 0);
    }
    if (step == 3000) atEnd = w;
  });
  EXPECT_NEAR(vanished, 920, 20);
  ASSERT_EQ(atEnd.Present[8], 1);
  ASSERT_EQ(atEnd.Present[10], 1);
  EXPECT_GT(atEnd.PosX[8], 0) << "slot 8 started on the left and passes slot 10";
  EXPECT_LT(atEnd.PosX[10], 0);
  EXPECT_GT(atEnd.PosZ[8], atVanishing.PosZ[8] + 1);
  EXPECT_GT(atEnd.PosZ[10], atVanishing.PosZ[10] + 1);
  EXPECT_GT(atVanishing.PosZ[6], atVanishing.PosZ[8]) << "6 and 7 are the lower pair in the picture";
}

}  // namespace
}  // namespace corvanta
