// The runner's integrators as a user meets them: chosen by --integrator or
// the commentary's "Integrator:" line, run to --until T, reversed after
// --reverse-after N, the same bytes on any thread count, and the step's
// errors as under the program's own step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/integrators/integrator.h"
#include "core/world_state.h"
#include "support/run_program.h"
#include "support/test_folder.h"
#include "support/test_world.h"

namespace corvanta {
namespace {

constexpr int S = FirstSlotWithYZ;

test::ProgramResult RunTheRunner(const test::TestFolder& scratch, std::vector<std::string> args) {
  args.insert(args.begin(), "-q");
  return test::RunProgram(CORVANTA_RUN_PATH, args, scratch);
}

// The bound pair of the examples, with a commentary of the given text.
std::string PairFile(const test::TestFolder& folder, const std::string& commentary = "") {
  const std::string path = folder / "pair.zel";
  WorldState w = test::MakeWorld({{S, -1.1L, 0, 0, 0, 0, -0.1L, 1, 1}, {S + 1, 1.1L, 0, 0, 0, 0, 0.1L, 1, 1}}, 0.01L);
  WriteConfigFile(w, path);
  if (!commentary.empty()) test::WriteBytes(folder / "pair.txt", commentary);
  return path;
}

// The rows of a CSV after its # lines and its header.
int Rows(const std::string& csv) {
  int lines = 0;
  for (std::size_t at = 0, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1)
    lines += csv[at] != '#';
  return lines - 1;
}

TEST(IntegratorOptions, AreChosenByOptionOrCommentaryInAnyCase) {
  test::TestFolder f;
  const std::string plain = PairFile(f);
  struct Case {
    std::vector<std::string> Args;
    std::string Commentary;
    std::string SameAs;  // the --integrator whose output it must equal
  };
  const Case cases[] = {
      {{"--integrator", "LeapFrog"}, "", "leapfrog"},
      {{}, "A pair.\nIntegrator: yoshida4\n", "yoshida4"},
      {{}, "Integrator: Adaptive  \r\nIntegrator: euler\n", "adaptive"},
      {{"--integrator", "euler"}, "Integrator: adaptive\n", "euler"},  // the option wins
      {{}, "Integrator: rk4\nFormula: P\n", "euler"},                 // a bad line is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Commentary + " " + (c.Args.empty() ? "" : c.Args[1]));
    test::TestFolder g;
    const std::string input = PairFile(g, c.Commentary);
    std::vector<std::string> args = {input, "-n", "50", "-f", "P", "-o", g / "out.zel"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const test::ProgramResult r = RunTheRunner(g, args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err.find("names no integrator") != std::string::npos, c.Commentary.find("rk4") != std::string::npos)
        << r.Err;
    const test::ProgramResult named =
        RunTheRunner(f, {plain, "-n", "50", "-f", "P", "-o", f / "named.zel", "--integrator", c.SameAs});
    ASSERT_EQ(named.Code, 0) << named.Err;
    EXPECT_EQ(test::ReadBytes(g / "out.zel"), test::ReadBytes(f / "named.zel"));
  }
  // Different integrators end in different places.
  std::set<std::string> ends;
  for (const Integrator k : AllIntegrators) {
    ASSERT_EQ(RunTheRunner(f, {plain, "-n", "50", "-o", f / "k.zel", "--integrator", IntegratorName(k)}).Code, 0);
    ends.insert(test::ReadBytes(f / "k.zel"));
  }
  EXPECT_EQ(ends.size(), 4u);
}

TEST(IntegratorOptions, RefuseBadValuesNamingThem) {
  test::TestFolder f;
  const std::string input = PairFile(f);
  struct Case {
    std::vector<std::string> Args;
    std::string Said;
  };
  const Case cases[] = {
      {{"--integrator", "rk4"}, "Bad value for --integrator: 'rk4'"},
      {{"--tolerance", "0"}, "Bad value for --tolerance: '0'"},
      {{"--tolerance", "tight"}, "Bad value for --tolerance"},
      {{"--until", "inf"}, "Bad value for --until"},
      {{"-n", "10", "--reverse-after", "11"}, "--reverse-after 11 is past the last step (10)"},
      {{"--until", "1", "--dt", "0"}, "--until needs a time step above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Said);
    std::vector<std::string> args = {input};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const test::ProgramResult r = RunTheRunner(f, args);
    EXPECT_EQ(r.Code, 2);
    EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
  }
}

// --until T: the fixed-step integrators stop at the first step with t ≥ T;
// adaptive ends its last step on T. With -n, whichever comes first.
TEST(IntegratorOptions, RunUntilATime) {
  test::TestFolder f;
  const std::string input = PairFile(f);
  struct Case {
    std::vector<std::string> Args;
    int Rows;  // CSV rows: steps + 1, two slots each
  };
  const Case cases[] = {
      {{"--until", "0.505"}, 2 * 52},                     // t = 0.505 is first reached by step 51
      {{"--until", "0.055"}, 2 * 7},                      // the first step past 0.055 is the 6th
      {{"--until", "0.505", "-n", "20"}, 2 * 21},        // -n first
      {{"--until", "1", "--dt", "0.25"}, 2 * 5},          // t = 1 exactly after step 4: no step 5
      {{"--until", "0.055", "--integrator", "adaptive"}, 2 * 7},  // 5 steps of 0.01, then one of 0.005
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[1] + (c.Args.size() > 2 ? " " + c.Args[2] + " " + c.Args[3] : ""));
    std::vector<std::string> args = {input, "--csv", f / "run.csv"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const test::ProgramResult r = RunTheRunner(f, args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Rows(test::ReadBytes(f / "run.csv")), c.Rows);
  }
}

// The numbers of a CSV line after its step, t and slot.
std::vector<double> Values(const std::string& line) {
  std::vector<double> v;
  std::size_t at = line.find(',', line.find(',', line.find(',') + 1) + 1);
  while (at != std::string::npos) {
    v.push_back(std::stod(line.substr(at + 1)));
    at = line.find(',', at + 1);
  }
  return v;
}

// Forward 500 steps, reversed, 500 again: leapfrog is back where it began
// (to 1e-15 of the largest coordinate); euler is not.
TEST(IntegratorOptions, ReverseAfterAStepRetracesTheRun) {
  test::TestFolder f;
  const std::string input = PairFile(f);
  for (const char* kind : {"leapfrog", "euler"}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(RunTheRunner(f, {input, "-n", "1000", "--reverse-after", "500", "--integrator", kind, "--csv",
                               f / "back.csv", "--every", "1000", "--digits", "21"})
                  .Code,
              0);
    std::vector<std::string> lines;
    const std::string csv = test::ReadBytes(f / "back.csv");
    for (std::size_t at = 0, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1)
      if (csv[at] != '#') lines.push_back(csv.substr(at, end - at));
    ASSERT_EQ(lines.size(), 5u);  // header, slots 6 and 7 at step 0, again at step 1000
    double gap = 0;
    for (int k = 1; k <= 2; ++k) {
      const std::vector<double> start = Values(lines[k]), back = Values(lines[k + 2]);
      for (int axis = 0; axis < 3; ++axis) gap = std::max(gap, std::abs(back[axis] - start[axis]) / 1.1);
    }
    if (std::string(kind) == "leapfrog")
      EXPECT_LT(gap, 1e-15);
    else
      EXPECT_GT(gap, 1e-6);
  }
}

TEST(IntegratorOptions, WriteTheSameBytesOnAnyThreadCountAndFailAsTheStepDoes) {
  test::TestFolder f;
  // Twelve pondons, two of them on one spot from the start: every
  // integrator's first evaluation divides by zero.
  std::vector<test::TestPondon> crowd;
  for (int k = 0; k < 12; ++k) crowd.push_back({S + k, 0.3L * k, 0.1L * (k % 3), -0.2L * (k % 4), 0.01L * k});
  WorldState w = test::MakeWorld(crowd, 0.001L);
  WriteConfigFile(w, f / "crowd.zel");
  crowd[5].X = crowd[4].X, crowd[5].Y = crowd[4].Y, crowd[5].Z = crowd[4].Z;
  WorldState bad = test::MakeWorld(crowd, 0.001L);
  WriteConfigFile(bad, f / "bad.zel");
  for (const Integrator k : AllIntegrators) {
    SCOPED_TRACE(IntegratorName(k));
    for (const char* threads : {"1", "8"})
      ASSERT_EQ(RunTheRunner(f, {f / "crowd.zel", "-n", "20", "--threads", threads, "--integrator", IntegratorName(k),
                        "--csv", f / (std::string("t") + threads + ".csv"), "--digits", "21"})
                    .Code,
                0);
    EXPECT_EQ(test::ReadBytes(f / "t1.csv"), test::ReadBytes(f / "t8.csv"));
    const test::ProgramResult bad =
        RunTheRunner(f, {f / "bad.zel", "-n", "5", "--integrator", IntegratorName(k), "-o", f / "after.zel"});
    EXPECT_EQ(bad.Code, 3);
    EXPECT_NE(bad.Err.find("step 1: Floating point division by zero (pondons 10 and 11)"), std::string::npos) << bad.Err;
    EXPECT_EQ(test::ReadBytes(f / "after.zel"), test::ReadBytes(f / "bad.zel"));
  }
}

}  // namespace
}  // namespace corvanta
