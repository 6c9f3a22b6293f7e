// corvanta-run from the outside: the program is started with a command line
// and its files, output and exit code are checked against the core applied
// directly.

#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/progress.h"
#include "core/commentary.h"
#include "core/config_file.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/time_step.h"
#include "core/world_state.h"
#include "picture/picture.h"
#include "support/file_nodes.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out, err;
};

using test::ReadBytes;
using test::WriteBytes;
using test::EntriesOf;
using test::FillFileSystem;
using test::NodeKind;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A CSV's lines after its # lines (what the table says about itself).
std::vector<std::string> TableLines(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  std::size_t said = 0;
  while (said < lines.size() && lines[said].rfind('#', 0) == 0) ++said;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(said));
  return lines;
}

class BatchRun : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }

  // Runs the program with these arguments (no shell word splitting: each is
  // quoted).
  // prefix: words put before the program, e.g. to run it as another user.
  Outcome Run(const std::vector<std::string>& args, const std::string& prefix = "") const {
    return RunIn(dir_.Path().string(), args, prefix);
  }

  // The same with the output files in another folder; stdout: where the
  // standard output goes ("" a file there).
  static Outcome RunIn(const std::string& folder, const std::vector<std::string>& args,
                       const std::string& prefix = "", const std::string& stdoutTo = "") {
    const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
    const std::string command = Command(args, prefix) + " >" + (stdoutTo.empty() ? "'" + out + "'" : stdoutTo) +
                                " 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    Outcome o;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (stdoutTo.empty()) o.out = ReadBytes(out);
    o.err = ReadBytes(err);
    fs::remove(out);
    fs::remove(err);
    return o;
  }

  // The program and its arguments, each quoted for the shell.
  static std::string Command(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string command = prefix + std::string("'") + CORVANTA_RUN_PATH + "'";
    for (const std::string& a : args) {
      std::string quoted = "'";
      for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      command += " " + quoted + "'";
    }
    return command;
  }

  test::TestFolder dir_;
};

// A world of n live pondons with values that have no short decimal form, and
// filler bytes that must survive.
WorldState MixedWorld(int live, bool annihilation) {
  WorldState w;
  w.PondonCount = MaxPondons;
  w.TimeStep = 0.001L;
  w.AnnDistance = 0.05L;
  w.AnnOn = annihilation ? 1 : 0;
  for (int i = 1; i <= MaxPondons; ++i) {
    const Real k = i;
    w.Present[i] = i <= live ? 1 : 0;
    w.ParamA[i] = (i % 4 == 0 ? -1 : 1) * (0.3L + k / 97);
    w.ParamB[i] = 0.4L + k / 61;
    if (i % 2 == 0 && i % 3 == 0) {  // twins for annihilation
      w.ParamA[i] = w.ParamA[i - 1];
      w.ParamB[i] = w.ParamB[i - 1];
    }
    w.PosX[i] = 1.7L * std::sin(k * 1.3L);
    w.PosY[i] = 1.3L * std::cos(k * 0.7L);
    w.PosZ[i] = (k - 24) / 17;
    w.VelV[i] = k / 1000;
    w.VelU[i] = -k / 1300;
    w.VelW[i] = 0.01L / 3;
  }
  w.Record.Bytes[21] = 0xAB;
  w.Record.Bytes[22] = 0xCD;
  w.Record.Bytes[23] = 0xEF;
  return w;
}

// w as the runner loads it from a file: through the record.
WorldState Loaded(WorldState w) {
  CaptureConfig(w);
  RestoreConfig(w);
  return w;
}

// The record the core gives for w after `steps` steps of formula f.
std::string CoreAfter(WorldState w, int steps, Formula f) {
  w = Loaded(w);
  for (int s = 0; s < steps; ++s) AdvanceStep(w, f);
  CaptureConfig(w);
  return std::string(w.Record.Bytes.begin(), w.Record.Bytes.end());
}

// Where two byte strings first differ, or "same".
std::string Compare(const std::string& a, const std::string& b) {
  if (a == b) return "same";
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "differ at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size());
}

std::string Save(WorldState w, const std::string& path) {
  WriteConfigFile(w, path);
  return std::string(w.Record.Bytes.begin(), w.Record.Bytes.end());
}

TEST_F(BatchRun, ZeroStepsWriteTheInputBackByteForByte) {
  const std::string record = Save(MixedWorld(30, true), Path("in.zel"));
  // A longer file loads like its first 3912 bytes.
  std::ofstream(Path("long.zel"), std::ios::binary) << record << "trailing bytes";
  for (const char* input : {"in.zel", "long.zel"}) {
    const Outcome o = Run({"-n", "0", "-o", Path("out.zel"), Path(input)});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Compare(ReadBytes(Path("out.zel")), record), "same") << input;
  }
}

TEST_F(BatchRun, TwoRunsOfHundredStepsEqualOneOfTwoHundred) {
  for (const char* formula : {"E", "SP"}) {
    Save(MixedWorld(40, true), Path("in.zel"));
    ASSERT_EQ(Run({"-n", "100", "-f", formula, "-o", Path("half.zel"), Path("in.zel")}).code, 0);
    ASSERT_EQ(Run({"-n", "100", "-f", formula, "-o", Path("two.zel"), Path("half.zel")}).code, 0);
    ASSERT_EQ(Run({"-n", "200", "-f", formula, "-o", Path("one.zel"), Path("in.zel")}).code, 0);
    const std::string one = ReadBytes(Path("one.zel"));
    EXPECT_EQ(Compare(ReadBytes(Path("two.zel")), one), "same") << formula;
    EXPECT_NE(Compare(ReadBytes(Path("half.zel")), one), "same") << formula;
  }
}

// Threads change nothing of what a run writes: 48 live pondons (so the
// steps really are shared out) with annihilation, under every law, on fixed
// counts and on the adapting default.
TEST_F(BatchRun, EveryThreadCountWritesTheSameBytes) {
  Save(MixedWorld(48, true), Path("in.zel"));
  for (const char* formula : {"E", "P", "SE", "SP", "zero"}) {
    for (const char* threads : {"1", "3", "8", "auto"}) {
      const std::string t = threads;
      const Outcome o = Run({"-n", "120", "-f", formula, "--threads", threads, "-o", Path("out-" + t + ".zel"),
                             "--csv", Path("run-" + t + ".csv"), "--png", Path("run-" + t + ".png"),
                             Path("in.zel")});
      ASSERT_EQ(o.code, 0) << formula << " on " << threads << ": " << o.err;
    }
    for (const char* output : {"out-%.zel", "run-%.csv", "run-%.png"}) {
      std::string one = output, eight = output;
      one.replace(one.find('%'), 1, "1");
      eight.replace(eight.find('%'), 1, "8");
      std::string three = output;
      three.replace(three.find('%'), 1, "3");
      EXPECT_EQ(ReadBytes(Path(eight)), ReadBytes(Path(one))) << formula << " " << output;
      EXPECT_EQ(ReadBytes(Path(three)), ReadBytes(Path(one))) << formula << " " << output;
      std::string adapting = output;
      adapting.replace(adapting.find('%'), 1, "auto");
      EXPECT_EQ(ReadBytes(Path(adapting)), ReadBytes(Path(one))) << formula << " " << output;
    }
  }
  for (const char* bad : {"0", "65", "Auto", "", "2x"}) {
    const Outcome o = Run({"--threads", bad, Path("in.zel")});
    EXPECT_EQ(o.code, 2) << bad;
    EXPECT_NE(o.err.find("--threads"), std::string::npos) << o.err;
  }
}

TEST_F(BatchRun, ShortRunEqualsTheCoreAppliedDirectly) {
  struct Case {
    const char* formula;
    Formula law;
    const char* dt;  // nullptr: the file's
  };
  const Case cases[] = {{"E", Formula::E, nullptr},   {"P", Formula::P, nullptr},
                        {"se", Formula::SE, nullptr}, {"SP", Formula::SP, "0.0025"},
                        {"zero", Formula::Zero, "1E-2"}};
  for (const Case& c : cases) {
    WorldState w = MixedWorld(36, true);
    Save(w, Path("in.zel"));
    if (c.dt) w.TimeStep = TextToReal(c.dt);
    const std::string expected = CoreAfter(w, 25, c.law);
    std::vector<std::string> args = {"-n", "25", "-f", c.formula, "-o", Path("out.zel")};
    if (c.dt) args.insert(args.end(), {"--dt", c.dt});
    args.push_back(Path("in.zel"));
    const Outcome o = Run(args);
    ASSERT_EQ(o.code, 0) << c.formula << ": " << o.err;
    EXPECT_EQ(Compare(ReadBytes(Path("out.zel")), expected), "same") << c.formula;
  }
}

// Without --formula the commentary's "Formula:" line chooses the formula,
// E without one; --formula always wins over the line.
TEST_F(BatchRun, TheCommentaryNamesTheFormulaUnlessFormulaIsGiven) {
  const WorldState w = MixedWorld(12, false);
  Save(w, Path("in.zel"));
  const struct {
    const char* Commentary;  // nullptr: no commentary file
    std::vector<std::string> Options;
    Formula Law;
  } cases[] = {
      {nullptr, {}, Formula::E},
      {"A note without the line\n", {}, Formula::E},
      {"Formula: SP-Pondons\n", {}, Formula::E},
      {"A title\r\n\r\nFormula: SP\r\nTime step: 0.001\r\n", {}, Formula::SP},
      {"Formula: zero\nFormula: P\n", {}, Formula::Zero},
      {"Formula: SE\n", {"-f", "P"}, Formula::P},
      {"Formula: SE\n", {"--formula", "e"}, Formula::E},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Commentary ? c.Commentary : "(none)");
    fs::remove(Path("in.txt"));
    if (c.Commentary) WriteBytes(Path("in.txt"), c.Commentary);
    std::vector<std::string> args = {"-n", "30", "-o", Path("out.zel")};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(Path("in.zel"));
    const Outcome o = Run(args);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Compare(ReadBytes(Path("out.zel")), CoreAfter(w, 30, c.Law)), "same");
  }
  // A commentary that is there but is refused (larger than any commentary)
  // stops the run, unless the formula is given.
  WriteBytes(Path("in.txt"), "Formula: SP\n");
  fs::resize_file(Path("in.txt"), CommentaryLimit + 1);
  const Outcome refused = Run({"-n", "5", "-o", Path("out2.zel"), Path("in.zel")});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("--formula"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(Path("out2.zel")));
  EXPECT_EQ(Run({"-n", "5", "-f", "SP", "-o", Path("out2.zel"), Path("in.zel")}).code, 0);
}

TEST_F(BatchRun, BadUsageAndInputFailWithCodeTwoAndWriteNothing) {
  Save(MixedWorld(4, false), Path("good.zel"));
  const std::string record = ReadBytes(Path("good.zel"));
  std::ofstream(Path("short.zel"), std::ios::binary) << record.substr(0, 3911);
  fs::create_directories(Path("folder.zel"));
  struct Case {
    std::vector<std::string> args;
    const char* message;  // part of the one-line message
  };
  const std::string out = Path("out.zel");
  const Case cases[] = {
      {{"-o", out, Path("missing.zel")}, "File not found"},
      {{"-o", out, Path("short.zel")}, "Read beyond end of file"},
      {{"-o", out, Path("folder.zel")}, "folder.zel"},
      {{"-o", out}, "No input file"},
      {{"-o", out, Path("good.zel"), Path("good.zel")}, "More than one input"},
      {{"-n", "-1", "-o", out, Path("good.zel")}, "--steps"},
      {{"-n", "ten", "-o", out, Path("good.zel")}, "--steps"},
      {{"-f", "Q", "-o", out, Path("good.zel")}, "--formula"},
      {{"--dt", "0,001", "-o", out, Path("good.zel")}, "'0,001' is not a valid floating point value"},
      {{"--every", "0", "-o", out, Path("good.zel")}, "--every"},
      {{"--digits", "17", "-o", out, Path("good.zel")}, "--digits"},
      {{"--size", "0x100", "-o", out, Path("good.zel")}, "--size"},
      {{"--size", "640", "-o", out, Path("good.zel")}, "--size"},
      {{"--colour", "red", "-o", out, Path("good.zel")}, "colour"},
  };
  for (const Case& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.code, 2) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
    EXPECT_FALSE(fs::exists(out)) << c.message;
  }
}

TEST_F(BatchRun, UnreadableInputFailsWithCodeTwo) {
  // Root reads every file, so as root the runner runs as the user nobody.
  std::string asAnotherUser;
  if (::geteuid() == 0) {
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
      GTEST_SKIP() << "root reads every file, and setpriv cannot drop to nobody here";
    asAnotherUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  Save(MixedWorld(4, false), Path("locked.zel"));
  fs::permissions(Path("locked.zel"), fs::perms::none);
  const Outcome o = Run({Path("locked.zel")}, asAnotherUser);
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.err.find("Access denied"), std::string::npos) << o.err;
}

// As another user: a writable file in a folder that user may not write is
// written in place; a read-only one is refused and left as it was.
TEST_F(BatchRun, OutputInAFolderTheUserMayNotWrite) {
  std::string asAnotherUser;
  if (::geteuid() == 0) {
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
      GTEST_SKIP() << "setpriv cannot drop to nobody here";
    asAnotherUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::string record = Save(MixedWorld(4, false), Path("in.zel"));
  fs::create_directories(Path("shared"));
  const std::string mine = Path("shared/mine.zel"), locked = Path("shared/locked.zel");
  std::ofstream(mine) << "old";
  std::ofstream(locked) << "old";
  fs::permissions(mine, fs::perms::all);  // anyone may write it
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(Path("shared"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_.Path(), fs::perms::all);  // the other user writes its messages here
  if (::geteuid() != 0) fs::permissions(Path("shared"), fs::perms::owner_write, fs::perm_options::remove);
  const Outcome written = Run({"-n", "0", "-o", mine, Path("in.zel")}, asAnotherUser);
  EXPECT_EQ(written.code, 0) << written.err;
  EXPECT_EQ(ReadBytes(mine), record);
  const Outcome refused = Run({"-n", "0", "-o", locked, Path("in.zel")}, asAnotherUser);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("Access denied"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(locked), "old");
  EXPECT_EQ(EntriesOf(Path("shared")), (std::set<std::string>{"locked.zel", "mine.zel"}));
  fs::permissions(Path("shared"), fs::perms::owner_all, fs::perm_options::add);
}

TEST_F(BatchRun, OutputsThatCannotBeWrittenFailWithCodeOne) {
  Save(MixedWorld(4, false), Path("in.zel"));
  std::ofstream(Path("plain-file")) << "x";
  const std::string nowhere = Path("no-such-folder/out");
  const std::vector<std::vector<std::string>> cases = {
      {"-o", nowhere + ".zel"},
      {"--csv", nowhere + ".csv"},
      {"--png", nowhere + ".png"},
      {"--frames", Path("plain-file") + "/frames"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> full = {"-n", "3"};
    full.insert(full.end(), args.begin(), args.end());
    full.push_back(Path("in.zel"));
    const Outcome o = Run(full);
    EXPECT_EQ(o.code, 1) << args[0] << ": " << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
  }
  EXPECT_FALSE(fs::exists(Path("no-such-folder")));
}

// Slot 7 moves towards slot 6 with no force (A = 0) and reaches it after 4
// steps; step 5 divides by the zero distance.
WorldState CollidingWorld() {
  WorldState w;
  w.PondonCount = MaxPondons;
  w.TimeStep = 0.25L;
  for (int i : {6, 7}) {
    w.Present[i] = 1;
    w.ParamA[i] = 0;
    w.ParamB[i] = 1;
  }
  w.PosX[7] = 1;
  w.VelV[7] = -1;
  return w;
}

TEST_F(BatchRun, ArithmeticErrorNamesTheStepAndKeepsTheStateBeforeIt) {
  const WorldState w = CollidingWorld();
  Save(w, Path("in.zel"));
  const std::string before = CoreAfter(w, 4, Formula::E);
  std::string message;
  try {
    CoreAfter(w, 5, Formula::E);
  } catch (const ArithmeticError& e) {
    message = e.what();
  }
  ASSERT_NE(message, "") << "the world must fail at step 5";

  const Outcome o = Run({"-n", "10", "-o", Path("out.zel"), "--csv", Path("run.csv"), "--listing",
                         Path("in.zel")});
  EXPECT_EQ(o.code, 3);
  EXPECT_EQ(o.err, "corvanta-run: step 5: " + message + " (pondons 6 and 7)\n");
  EXPECT_EQ(Compare(ReadBytes(Path("out.zel")), before), "same");
  const auto rows = TableLines(ReadBytes(Path("run.csv")));
  ASSERT_EQ(rows.size(), 1u + 5 * 2);  // header, steps 0 to 4 for two slots
  EXPECT_EQ(rows.back().rfind("4,", 0), 0u);
  EXPECT_NE(rows.back().find(",7,"), std::string::npos) << rows.back();
  EXPECT_EQ(Lines(o.out).size(), 49u);
}

// Exact binary values: slot 2 moves along x only, slot 7 on all three axes.
WorldState SmallWorld() {
  WorldState w;
  w.PondonCount = MaxPondons;
  w.TimeStep = 0.5L;
  w.AnnOn = 1;
  w.AnnDistance = 0.01L;
  w.Present[2] = w.Present[7] = 1;
  w.ParamA[2] = 0.5L;
  w.ParamB[2] = -1.25L;
  w.ParamA[7] = 123456789012345.0L;
  w.ParamB[7] = 0.0001L;
  w.PosX[2] = 0.5L;
  w.VelV[2] = 1;
  w.VelU[2] = 1;  // never used: slots 1 to 5 move along x only
  w.PosY[7] = 2;
  w.PosZ[7] = -1.25L;
  w.VelV[7] = 0.0001L;
  w.VelW[7] = 0.5L;
  w.ParamA[9] = 5;  // not live: not listed
  return w;
}

TEST_F(BatchRun, CsvRowsOfASmallWorld) {
  Save(SmallWorld(), Path("in.zel"));
  const std::vector<std::string> rows[] = {
      {"0,0,2,0.5,0,0,1,1,0", "0,0,7,0,2,-1.25,0.0001,0,0.5"},
      {"1,0.5,2,1,0,0,1,1,0", "1,0.5,7,5E-5,2,-1,0.0001,0,0.5"},
      {"2,1,2,1.5,0,0,1,1,0", "2,1,7,0.0001,2,-0.75,0.0001,0,0.5"},
  };
  struct Case {
    const char* every;
    std::vector<int> steps;
  };
  for (const Case& c : {Case{"1", {0, 1, 2}}, Case{"2", {0, 2}}}) {
    const Outcome o = Run({"-n", "2", "-f", "zero", "--every", c.every, "--csv", Path("run.csv"),
                           Path("in.zel")});
    ASSERT_EQ(o.code, 0) << o.err;
    std::vector<std::string> expected = {"step,t,slot,x,y,z,v,u,w"};
    for (int s : c.steps) expected.insert(expected.end(), rows[s].begin(), rows[s].end());
    const std::string csv = ReadBytes(Path("run.csv"));
    EXPECT_EQ(TableLines(csv), expected) << "--every " << c.every;
    // What the table is of, as the window's Export Run says it.
    EXPECT_EQ(Lines(csv).size() - TableLines(csv).size(), 6u);
    EXPECT_EQ(csv.rfind("# source: " + Path("in.zel") + "\n# formula: zero\n# integrator: euler\n"
                        "# precision: 80-bit\n# dt: 0.5\n# K: " + c.every + "\n", 0),
              0u)
        << csv;
  }
}

TEST_F(BatchRun, CsvWithTwentyOneDigitsReadsBackExactly) {
  const WorldState w = MixedWorld(12, false);
  Save(w, Path("in.zel"));
  WorldState core = Loaded(w);
  Real t = 0;  // the dt of each step added up, as the runner counts it
  for (int s = 0; s < 7; ++s) AdvanceStep(core, Formula::P), t += core.TimeStep;
  const Outcome o = Run({"-n", "7", "-f", "P", "--digits", "21", "--every", "7", "--csv",
                         Path("run.csv"), Path("in.zel")});
  ASSERT_EQ(o.code, 0) << o.err;
  const auto rows = TableLines(ReadBytes(Path("run.csv")));
  ASSERT_EQ(rows.size(), 1u + 2 * 12);
  for (std::size_t r = 13; r < rows.size(); ++r) {  // step 7
    std::vector<std::string> cells;
    std::istringstream in(rows[r]);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 9u) << rows[r];
    EXPECT_EQ(cells[0], "7");
    EXPECT_EQ(RealToBytes(TextToReal(cells[1])), RealToBytes(t)) << "t";
    const int slot = std::stoi(cells[2]);
    const Real want[] = {core.PosX[slot], core.PosY[slot], core.PosZ[slot],
                         core.VelV[slot], core.VelU[slot], core.VelW[slot]};
    for (int k = 0; k < 6; ++k) {
      const Real got = TextToReal(cells[3 + k]);
      EXPECT_EQ(RealToBytes(got), RealToBytes(want[k])) << rows[r] << " cell " << k;
    }
  }
}

TEST_F(BatchRun, ListingOfASmallWorld) {
  WorldState w = SmallWorld();
  for (FlagByte ann : {FlagByte{1}, FlagByte{0}}) {
    w.AnnOn = ann;
    Save(w, Path("in.zel"));
    const Outcome o = Run({"-n", "0", "--listing", Path("in.zel")});
    ASSERT_EQ(o.code, 0) << o.err;
    std::vector<std::string> expected = {std::string(ann ? "=A= true" : "=A= false") +
                                         "\tA\tB\tX\tY\tZ"};
    for (int r = 1; r <= MaxPondons; ++r) expected.push_back(std::to_string(r) + "\t\t\t\t\t");
    expected[2] = "2\t0.5\t-1.25\t0.5\t0\t0";
    expected[7] = "7\t123456789012345\t0.0001\t0\t2\t-1.25";
    EXPECT_EQ(Lines(o.out), expected);
  }
}

// Static pondons at known places and one that moves down the picture.
WorldState PictureWorld() {
  WorldState w;
  w.PondonCount = MaxPondons;
  w.TimeStep = 0.1L;
  for (int i : {6, 7, 8}) w.Present[i] = 1;
  w.PosX[6] = 1;       // 60 pixels right of the centre
  w.PosZ[7] = -0.5L;   // 30 pixels above it
  w.PosX[8] = -1;      // 60 pixels left, then down at 6 pixels a step
  w.VelW[8] = 1;
  return w;
}

bool IsColour(const QImage& image, int x, int y, QRgb colour) {
  return image.valid(x, y) && (image.pixel(x, y) | 0xFF000000) == colour;
}

TEST_F(BatchRun, PictureHasTheSizeAndTheLimePointsAndTrails) {
  Save(PictureWorld(), Path("in.zel"));
  const Outcome o = Run({"-n", "5", "-f", "zero", "--size", "200x100", "--png", Path("run.png"),
                         Path("in.zel")});
  ASSERT_EQ(o.code, 0) << o.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(Path("run.png")), "PNG"));
  EXPECT_EQ(image.width(), 200);
  EXPECT_EQ(image.height(), 100);
  // Centre (100, 50); scale 120 draws a length of 1 as 60 pixels.
  EXPECT_TRUE(IsColour(image, 160, 50, picture::PondonColour));
  EXPECT_TRUE(IsColour(image, 100, 20, picture::PondonColour));
  EXPECT_TRUE(IsColour(image, 40, 80, picture::PondonColour));  // z = 0.5 after 5 steps
  for (int y = 51; y < 80; ++y) EXPECT_TRUE(IsColour(image, 40, y, picture::TrailColour)) << y;
  EXPECT_TRUE(IsColour(image, 100, 50, picture::BackgroundColour));
  EXPECT_TRUE(IsColour(image, 40, 81, picture::BackgroundColour));
}

// Trails that leave the window's view: the picture is zoomed out and moved
// so that every path lies inside, PictureMargin from the edges, and fills
// the picture along one axis. The colliding world fails at step 5: its
// picture holds the four steps before.
TEST_F(BatchRun, PictureHoldsTrailsThatLeaveTheWindowsView) {
  WorldState falling = PictureWorld();  // slot 8 falls 3 below the centre in 30 steps
  const struct {
    const char* What;
    WorldState World;
    std::vector<std::string> Args;
    int Code;
  } cases[] = {
      {"falling off the bottom", falling, {"-n", "30", "-f", "zero", "--size", "200x100"}, 0},
      {"running out at the side, then failing", CollidingWorld(),
       {"-n", "10", "-f", "E", "--size", "50x30"}, 3},
  };
  for (const auto& c : cases) {
    Save(c.World, Path("in.zel"));
    std::vector<std::string> args = c.Args;
    for (const std::string& a : {std::string("--png"), Path("run.png"), Path("in.zel")}) args.push_back(a);
    const Outcome o = Run(args);
    ASSERT_EQ(o.code, c.Code) << c.What << ": " << o.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(Path("run.png")), "PNG")) << c.What;
    QRect drawn;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (!IsColour(image, x, y, picture::BackgroundColour)) drawn |= QRect(x, y, 1, 1);
    const QRect room = image.rect().adjusted(picture::PictureMargin, picture::PictureMargin, -picture::PictureMargin,
                                             -picture::PictureMargin);
    EXPECT_TRUE(room.contains(drawn)) << c.What << ": drawn " << drawn.x() << "," << drawn.y() << " "
                                      << drawn.width() << "x" << drawn.height();
    EXPECT_TRUE(drawn.width() >= room.width() - 4 || drawn.height() >= room.height() - 4) << c.What;
  }
}

TEST_F(BatchRun, FramesAfterEveryKthStepWithoutTrails) {
  Save(PictureWorld(), Path("in.zel"));
  const Outcome o = Run({"-n", "5", "-f", "zero", "--every", "2", "--size", "200x100", "--frames",
                         Path("frames"), Path("in.zel")});
  ASSERT_EQ(o.code, 0) << o.err;
  const int movingRow[] = {50, 62, 74};  // steps 0, 2, 4
  for (int k = 0; k < 3; ++k) {
    QImage frame;
    ASSERT_TRUE(frame.load(QString::fromStdString(Path("frames/frame-00000" + std::to_string(k) + ".png")),
                           "PNG"))
        << k;
    EXPECT_EQ(frame.size(), QSize(200, 100));
    EXPECT_TRUE(IsColour(frame, 40, movingRow[k], picture::PondonColour)) << k;
    EXPECT_TRUE(IsColour(frame, 160, 50, picture::PondonColour)) << k;
    EXPECT_TRUE(IsColour(frame, 40, 56, picture::BackgroundColour)) << k;  // no trail
  }
  EXPECT_FALSE(fs::exists(Path("frames/frame-000003.png")));
}

// Slot 6 stands at (160, 50): its number's cell starts two pixels right of
// and below it, as in the window, and the digit's ink lies in that cell.
TEST_F(BatchRun, NumbersAreWrittenBesideThePoints) {
  Save(PictureWorld(), Path("in.zel"));
  const QRect cell(162, 52, 12, 16);  // wide and tall enough for one digit
  auto limeAround = [&](bool numbers, QRect& ink) {
    std::vector<std::string> args = {"-n", "0", "--size", "200x100", "--png", Path("run.png")};
    if (numbers) args.push_back("--numbers");
    args.push_back(Path("in.zel"));
    EXPECT_EQ(Run(args).code, 0);
    QImage image(QString::fromStdString(Path("run.png")));
    int lime = 0;
    for (int y = 40; y < 90; ++y)
      for (int x = 150; x < 200; ++x) {
        if (QPoint(x, y) == QPoint(160, 50) || !IsColour(image, x, y, picture::PondonColour)) continue;
        ++lime;
        ink |= QRect(x, y, 1, 1);
      }
    return lime;
  };
  QRect ink;
  EXPECT_EQ(limeAround(false, ink), 0);
  EXPECT_GT(limeAround(true, ink), 0);
  EXPECT_TRUE(cell.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
  EXPECT_LT(ink.left(), cell.left() + 4);
  EXPECT_LT(ink.top(), cell.top() + 8);
}

// Slot 9 stands where slot 6's number would go in the window: the number
// goes elsewhere and both points stay lime.
TEST_F(BatchRun, NumbersHideNoPoint) {
  WorldState w = PictureWorld();
  w.Present[9] = 1;
  w.PosX[9] = 62.0L / 60;  // (162, 52): the first pixel of slot 6's number cell
  w.PosZ[9] = 2.0L / 60;
  Save(w, Path("in.zel"));
  ASSERT_EQ(Run({"-n", "0", "--size", "200x100", "--numbers", "--png", Path("run.png"), Path("in.zel")}).code,
            0);
  QImage image(QString::fromStdString(Path("run.png")));
  for (const QPoint p : {QPoint(160, 50), QPoint(162, 52), QPoint(100, 20), QPoint(40, 50)})
    EXPECT_TRUE(IsColour(image, p.x(), p.y(), picture::PondonColour)) << p.x() << "," << p.y();
}

TEST_F(BatchRun, HelpNamesEveryOptionAndVersionIsThePackagesAndTheAboutBoxs) {
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--steps", "--formula", "--dt", "--output", "--csv", "--every", "--digits",
                             "--listing", "--png", "--size", "--numbers", "--frames", "--quiet",
                             "--version", "Exit codes", "\"Formula: SP\"", "--formula always wins"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "corvanta-run 1.0.0 (Kx21-3-7B2)\n");  // the package's and the About box's
}

// --- Hostile targets, names and signals ---

// Every output into targets that are no plain file, each in a tmpfs of its
// own: the node stays what it was, a failure is exit code 1 with a message
// and keeps the old content, nothing waits and nothing is left behind.
TEST_F(BatchRun, OutputsIntoTargetsOfEveryKind) {
  Save(PictureWorld(), Path("in.zel"));
  const std::string old = "old content";
  struct Target {
    const char* What;
    std::function<bool(const std::string& m, const std::string& t)> Make;
    int Code;
    const char* Message;  // part of the one-line message
    char KindAfter;
    bool Kept;  // the old content stays
  };
  auto device = [](unsigned minor) {
    return [minor](const std::string&, const std::string& t) {
      return test::MakeMemoryDevice(t, minor);
    };
  };
  auto file = [&](const std::string&, const std::string& t) {
    WriteBytes(t, old);
    return true;
  };
  int reader = -1;
  const Target targets[] = {
      {"the null device", device(3), 0, "", 'c', false},
      {"a device that is full", device(7), 1, "Disk full", 'c', false},
      {"a link to the null device",
       [](auto m, auto t) { return test::MakeMemoryDevice(m + "/null", 3) && ::symlink("null", t.c_str()) == 0; },
       0, "", 'l', false},
      {"a pipe without a reader", [](auto, auto t) { return ::mkfifo(t.c_str(), 0644) == 0; }, 1,
       "No such device or address", 'p', false},
      {"a pipe with a reader",
       [&](auto, auto t) { return ::mkfifo(t.c_str(), 0644) == 0 && (reader = ::open(t.c_str(), O_RDONLY | O_NONBLOCK)) >= 0; },
       0, "", 'p', false},
      {"a hard link", [&](auto m, auto t) { return file(m, t) && ::link(t.c_str(), (m + "/other").c_str()) == 0; },
       0, "", 'f', false},
      {"a name of 255 bytes", file, 0, "", 'f', false},
      {"a full disk", [&](auto m, auto t) { return file(m, t) && FillFileSystem(m + "/filler"); }, 1, "Disk full", 'f', true},
  };
  const struct {
    const char* Option;
    const char* Start;  // what the written bytes start with
  } outputs[] = {{"-o", ""}, {"--csv", "# source: "}, {"--png", "\x89PNG"}};
  const std::string mount = Path("mnt");
  fs::create_directories(mount);
  for (const Target& t : targets) {
    for (const auto& o : outputs) {
      SCOPED_TRACE(std::string(t.What) + ", " + o.Option);
      const std::string name = std::string(t.What) == "a name of 255 bytes" ? std::string(255, 'n') : "target";
      const auto outcome = test::RunWithPrivateTmpfs(mount, 1 << 18, [&]() -> std::string {
        const std::string target = mount + "/" + name;
        reader = -1;
        if (!t.Make(mount, target)) return "setup failed";
        const std::set<std::string> before = EntriesOf(mount);
        const Outcome r = RunIn(Path(""), {"-n", "3", "-f", "zero", o.Option, target, Path("in.zel")}, "timeout -s KILL 20 ");
        if (r.code != t.Code) return "exit code " + std::to_string(r.code) + ": " + r.err;
        if (r.err.find(t.Message) == std::string::npos || (t.Code != 0 && Lines(r.err).size() != 1))
          return "message: " + r.err;
        if (NodeKind(target) != t.KindAfter) return std::string("the target is now of kind ") + NodeKind(target);
        if (EntriesOf(mount) != before) return "a temporary was left";
        if (t.Kept && ReadBytes(target) != old) return "the old content is gone";
        // What a file or a pipe that was written got.
        const bool toFile = t.KindAfter == 'f' && t.Code == 0;
        std::string written;
        if (toFile) written = ReadBytes(target);
        if (reader >= 0) {
          char buf[65536];
          const ssize_t n = ::read(reader, buf, sizeof buf);
          written.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        if ((toFile || reader >= 0) && (written.empty() || written.rfind(o.Start, 0) != 0))
          return "the target got " + written.substr(0, 20);
        if (std::string(t.What) == "a hard link" && ReadBytes(mount + "/other") != written)
          return "the other name kept the old content";
        return "";
      });
      if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
      EXPECT_EQ(outcome.Failure, "");
    }
  }
}

TEST_F(BatchRun, FramesThatCannotBeWrittenFailWithCodeOne) {
  Save(PictureWorld(), Path("in.zel"));
  const std::string mount = Path("mnt");
  fs::create_directories(mount);
  const struct {
    const char* What;
    std::function<bool(const std::string& m)> Make;
    std::string Folder;  // in the mount
  } cases[] = {
      {"a device where the folder goes",
       [](auto m) { return test::MakeMemoryDevice(m + "/frames", 3); }, "frames"},
      {"a pipe where the folder goes", [](auto m) { return ::mkfifo((m + "/frames").c_str(), 0644) == 0; }, "frames"},
      {"a full disk", [](auto m) { return FillFileSystem(m + "/filler"); }, "frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto outcome = test::RunWithPrivateTmpfs(mount, 1 << 18, [&]() -> std::string {
      if (!c.Make(mount)) return "setup failed";
      const std::string folder = mount + "/" + c.Folder;
      const Outcome r = RunIn(Path(""), {"-n", "3", "-f", "zero", "--frames", folder, Path("in.zel")}, "timeout -s KILL 20 ");
      if (r.code != 1 || Lines(r.err).size() != 1) return "exit code " + std::to_string(r.code) + ": " + r.err;
      if (NodeKind(folder) == 'd' && EntriesOf(folder).size() > 0) {
        for (const std::string& e : EntriesOf(folder))
          if (e.rfind("frame-", 0) != 0) return "a temporary was left: " + e;
      }
      return "";
    });
    if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
    EXPECT_EQ(outcome.Failure, "");
  }
}

// A rerun into a folder of frames would mix the old run's later frames with
// the new ones: the folder is refused, and nothing of it changes.
TEST_F(BatchRun, AFramesFolderWithFramesIsRefused) {
  Save(PictureWorld(), Path("in.zel"));
  const std::vector<std::string> args = {"-n", "4", "-f", "zero", "--frames", Path("frames"), Path("in.zel")};
  ASSERT_EQ(Run(args).code, 0);
  const std::string first = ReadBytes(Path("frames/frame-000000.png"));
  const Outcome again = Run({"-n", "1", "-f", "zero", "--frames", Path("frames"), "-o", Path("out.zel"), Path("in.zel")});
  EXPECT_EQ(again.code, 2);
  EXPECT_NE(again.err.find("already holds frames"), std::string::npos) << again.err;
  EXPECT_EQ(Lines(again.err).size(), 1u);
  EXPECT_EQ(EntriesOf(Path("frames")).size(), 5u);
  EXPECT_FALSE(fs::exists(Path("out.zel")));
  // Other files in the folder are no frames.
  fs::create_directories(Path("other"));
  std::ofstream(Path("other/frame-1.png")) << "not one of ours";
  std::ofstream(Path("other/notes.txt")) << "x";
  EXPECT_EQ(Run({"-n", "1", "-f", "zero", "--frames", Path("other"), Path("in.zel")}).code, 0);
  EXPECT_EQ(ReadBytes(Path("frames/frame-000000.png")), first);
}

// Outputs that would land on one file, or on the input, are bad usage,
// found before anything is written: names are compared by what they stand for.
TEST_F(BatchRun, TwoOutputsOnOneFileAreRefused) {
  const std::string record = Save(MixedWorld(4, false), Path("in.zel"));
  ASSERT_EQ(::symlink("in.zel", Path("link.zel").c_str()), 0);
  ASSERT_EQ(::link(Path("in.zel").c_str(), Path("hard.zel").c_str()), 0);
  ASSERT_EQ(::symlink("later.csv", Path("dangling.csv").c_str()), 0);
  fs::create_directories(Path("sub"));
  const struct {
    std::vector<std::string> Args;
    const char* Message;  // part of the one-line message
  } cases[] = {
      {{"--csv", Path("both.out"), "--png", Path("both.out")}, "--csv and --png name the same file"},
      {{"--csv", Path("in.zel")}, "--csv names the input file"},
      {{"-o", Path("link.zel")}, "--output names the input file"},
      {{"--png", Path("hard.zel")}, "--png names the input file"},
      {{"-o", Path("sub/../t.out"), "--csv", Path("t.out")}, "--output and --csv name the same file"},
      {{"--csv", Path("dangling.csv"), "--png", Path("later.csv")}, "--csv and --png name the same file"},
      {{"-o", Path("x.zel"), "--frames", Path("sub/../x.zel")}, "--output and --frames name the same file"},
      {{"--frames", Path("sub"), "--png", Path("sub/frame-000001.png")}, "--png names a frame of --frames"},
      {{"--csv", Path("frame-000000.png"), "--frames", Path("sub/..")}, "--csv names a frame of --frames"},
  };
  const std::set<std::string> before = EntriesOf(Path(""));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> args = {"-n", "2"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.push_back(Path("in.zel"));
    const Outcome o = Run(args);
    EXPECT_EQ(o.code, 2) << o.err;
    EXPECT_NE(o.err.find(c.Message), std::string::npos) << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
    EXPECT_EQ(EntriesOf(Path("")), before);
    EXPECT_EQ(ReadBytes(Path("in.zel")), record);
  }
  // Beside the frames, a picture of another name is no frame, nor is a
  // frame's name in another folder.
  EXPECT_EQ(Run({"-n", "1", "-f", "zero", "--frames", Path("sub"), "--png", Path("sub/final.png"), "--csv",
                 Path("frame-000001.png"), Path("in.zel")})
                .code,
            0);
  EXPECT_TRUE(fs::exists(Path("sub/final.png")) && fs::exists(Path("sub/frame-000001.png")));
  EXPECT_TRUE(fs::exists(Path("frame-000001.png")));
}

// A file with other hard links is written in place under a lock; while
// another writer holds it, the runner waits a short while, then fails.
TEST_F(BatchRun, AnOutputLockedByAnotherWriterFailsWithCodeOne) {
  Save(MixedWorld(4, false), Path("in.zel"));
  const std::string shared = Path("shared.out");
  std::ofstream(shared) << "old";
  ASSERT_EQ(::link(shared.c_str(), Path("other.out").c_str()), 0);
  const int holder = ::open(shared.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  for (const char* option : {"-o", "--csv"}) {
    SCOPED_TRACE(option);
    const Outcome o = Run({"-n", "1", option, shared, Path("in.zel")});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("Being written by another program: " + shared), std::string::npos) << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
    EXPECT_EQ(ReadBytes(shared), "old");
  }
  ::close(holder);
  EXPECT_EQ(Run({"-n", "1", "--csv", shared, Path("in.zel")}).code, 0);
  EXPECT_EQ(TableLines(ReadBytes(Path("other.out"))).at(0).rfind("step,t,slot,", 0), 0u);
}

// Names are the command line's bytes, whether or not they are UTF-8.
TEST_F(BatchRun, NamesThatAreNotUtf8PassThroughAsBytes) {
  const std::string record = Save(MixedWorld(6, false), Path("in\xff.zel"));
  const Outcome o = Run({"-n", "0", "-o", Path("out\xff\xfe.zel"), "--csv", Path("t\xe9.csv"), Path("in\xff.zel")});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(ReadBytes(Path("out\xff\xfe.zel")), record);
  EXPECT_EQ(ReadBytes(Path("t\xe9.csv")).rfind("# source: " + Path("in\xff.zel") + "\n", 0), 0u);  // the name's bytes
  EXPECT_EQ(TableLines(ReadBytes(Path("t\xe9.csv"))).at(0).rfind("step,", 0), 0u);
  const Outcome missing = Run({Path("gone\xff.zel")});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find(Path("gone\xff.zel")), std::string::npos) << missing.err;  // the bytes named
}

// Standard output that cannot take the listing or the help: exit code 1 and
// a message, never a silent success.
TEST_F(BatchRun, StandardOutputThatFailsIsReported) {
  Save(SmallWorld(), Path("in.zel"));
  const std::string mount = Path("mnt");
  fs::create_directories(mount);
  const struct {
    const char* What;
    std::vector<std::string> Args;
    std::string To;  // the shell's redirection of standard output
    const char* Message;
  } cases[] = {
      {"listing into a full device", {"-n", "0", "--listing", Path("in.zel")}, mount + "/full", "Disk full"},
      {"help into a full device", {"--help"}, mount + "/full", "Disk full"},
      {"listing into a closed output", {"-n", "0", "--listing", Path("in.zel")}, "&-", "standard output"},
      {"version into a closed output", {"--version"}, "&-", "standard output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto outcome = test::RunWithPrivateTmpfs(mount, 1 << 16, [&]() -> std::string {
      if (!test::MakeMemoryDevice(mount + "/full", 7)) return "no device";
      const Outcome r = RunIn(Path(""), c.Args, "timeout -s KILL 20 ", c.To == "&-" ? "&-" : "'" + c.To + "'");
      if (r.code != 1) return "exit code " + std::to_string(r.code);
      if (r.err.find(c.Message) == std::string::npos || Lines(r.err).size() != 1) return "message: " + r.err;
      return "";
    });
    if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
    EXPECT_EQ(outcome.Failure, "");
  }
}

// A signal while the table is being written removes the temporary; the old
// table stays.
TEST_F(BatchRun, ASignalDuringTheRunLeavesNoTemporary) {
  Save(SmallWorld(), Path("in.zel"));
  fs::create_directories(Path("out"));
  const std::string table = Path("out/run.csv");
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM}) {
    SCOPED_TRACE(strsignal(sig));
    std::ofstream(table) << "old table";
    const pid_t runner = ::fork();
    if (runner == 0) {
      ::signal(sig, SIG_DFL);
      const struct rlimit noCore {0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      ::execl(CORVANTA_RUN_PATH, CORVANTA_RUN_PATH, "-q", "-n", "2000000000", "-f", "zero", "--csv",
              table.c_str(), Path("in.zel").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Wait for the runner to hold its temporary beside the table (10 s at
    // most): an unnamed file in that folder, or a hidden name in it.
    const auto writing = [&] {
      if (EntriesOf(Path("out")).size() > 1) return true;
      std::error_code ec;
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(runner) + "/fd", ec))
        if (fs::read_symlink(fd.path(), ec).string().starts_with(Path("out") + "/")) return true;
      return false;
    };
    bool seen = false;
    for (int i = 0; i < 1000 && !seen; ++i) {
      seen = writing();
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(runner, sig);
    int status = 0;
    ::waitpid(runner, &status, 0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(EntriesOf(Path("out")), std::set<std::string>{"run.csv"});
    EXPECT_EQ(ReadBytes(table), "old table");
  }
}

// A pipe named on the command line is read as command-line tools read one.
TEST_F(BatchRun, ReadsAPipeNamedOnTheCommandLine) {
  const std::string record = Save(MixedWorld(5, false), Path("in.zel"));
  const std::string pipe = Path("in.pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for the runner
    if (fd >= 0) {
      (void)!::write(fd, record.data(), record.size());
      ::close(fd);
    }
  });
  const Outcome o = Run({"-n", "0", "-o", Path("out.zel"), pipe});
  writer.join();
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(ReadBytes(Path("out.zel")), record);
}

// The bar's arithmetic holds for any step count.
TEST(ProgressBar, HugeStepCountsAreShownWithoutOverflow) {
  const std::int64_t total = INT64_MAX;
  for (const std::int64_t done : {std::int64_t{1}, total - 1, total}) {
    SCOPED_TRACE(done);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
      batch::ProgressBar bar(out, total, true);
      bar.Finish(done);
    }
    std::rewind(out);
    char text[256] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    const std::string shown(text, n);
    EXPECT_EQ(shown.find('-'), std::string::npos) << shown;
    const std::string bar = shown.substr(shown.find('[') + 1, 30);
    EXPECT_EQ(bar, done == total ? std::string(30, '#') : done == 1 ? std::string(30, '.') : std::string(29, '#') + ".");
    if (done == 1) {
      EXPECT_NE(shown.find("> 999999 h left"), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace corvanta
