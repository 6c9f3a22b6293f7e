// The runner's double-precision runs as a user meets them: asked for with
// --precision double, said on standard error, the CSV in 17 digits, the
// final configuration the double step's, the step's errors as in 80 bits,
// and the runs it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/double_path/double_law.h"
#include "core/double_path/double_step.h"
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

WorldState Pair() {
  return test::MakeWorld({{S, -1.1L, 0, 0, 0, 0, -0.1L, 1, 1}, {S + 1, 1.1L, 0, 0, 0, 0, 0.1L, 1, 1}}, 0.01L);
}

std::string Written(const test::TestFolder& folder, WorldState w, const std::string& name = "pair.zel") {
  const std::string path = folder / name;
  WriteConfigFile(w, path);
  return path;
}

WorldState Read(const std::string& path) {
  WorldState w;
  w.PondonCount = MaxPondons;
  ReadConfigFileOrThrow(w, path);
  RestoreConfig(w);
  return w;
}

class RunnerDouble : public testing::Test {
 protected:
  void SetUp() override {
    if (!MachineHasDoubleTarget()) GTEST_SKIP() << "this machine has no AVX2 with FMA";
  }
};

// The run ends where the core's double steps end, says that it is a double
// run, and writes its CSV in 17 significant digits.
TEST_F(RunnerDouble, RunsTheDoubleStepAndSaysSo) {
  test::TestFolder f;
  const std::string input = Written(f, Pair());
  const test::ProgramResult r = RunTheRunner(
      f, {input, "-n", "200", "-f", "P", "--precision", "double", "-o", f / "out.zel", "--csv", f / "run.csv",
          "--every", "100"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("double precision (x86-64 AVX2+FMA"), std::string::npos) << r.Err;
  WorldState expected = Pair();
  AdvanceStepsDouble(expected, Formula::P, 200);
  const WorldState out = Read(f / "out.zel");
  for (const int i : {S, S + 1}) {
    EXPECT_EQ(out.PosX[i], expected.PosX[i]);
    EXPECT_EQ(out.PosZ[i], expected.PosZ[i]);
    EXPECT_EQ(out.VelW[i], expected.VelW[i]);
  }
  EXPECT_NE(out.PosX[S], Pair().PosX[S]);
  // The last row: slot S+1 after step 200, each number with 17 digits.
  const std::string csv = test::ReadBytes(f / "run.csv");
  const std::string last = csv.substr(csv.rfind('\n', csv.size() - 2) + 1);
  EXPECT_EQ(last.rfind("200,2.0000000000000000E0,7,", 0), 0u) << last;  // step, t, slot
  const std::size_t at = last.find(",7,") + 3;
  const std::string x = last.substr(at, last.find(',', at) - at);
  EXPECT_EQ(x.find('E') - x.find('.'), 17u) << x;  // d.dddddddddddddddd: 17 significant digits
  EXPECT_EQ(std::stod(x), (double)expected.PosX[S + 1]) << x;
  // The 80-bit run of the same world ends elsewhere (in the last bits).
  ASSERT_EQ(RunTheRunner(f, {input, "-n", "200", "-f", "P", "-o", f / "ext.zel"}).Code, 0);
  EXPECT_NE(test::ReadBytes(f / "ext.zel"), test::ReadBytes(f / "out.zel"));
}

TEST_F(RunnerDouble, RefusesWhatItCannotRun) {
  test::TestFolder f;
  const std::string input = Written(f, Pair());
  WorldState far = Pair();
  far.PosY[S] = 1e400L;
  const std::string farInput = Written(f, far, "far.zel");
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {{input, "--precision", "quad"}, "Bad value for --precision: 'quad' (extended or double)"},
      {{input, "--precision", "double", "--digits", "21"}, "--digits does not go with --precision double"},
      {{farInput, "--precision", "double"}, "slot 6: PosY = 1E400 does not fit a double"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Says);
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"-n", "5", "-o", f / "never.zel"});
    const test::ProgramResult r = RunTheRunner(f, args);
    EXPECT_EQ(r.Code, 2);
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(f / "never.zel"));
  }
}

// An error ends the run with the 80-bit step's message and the world of
// before the failed step written.
TEST_F(RunnerDouble, EndsOnTheStepsErrorWithTheWorldBeforeIt) {
  test::TestFolder f;
  const std::string input = Written(f, test::MakeWorld({{6, 1, 1, 1}, {9, 2, 0, 0}, {12, 1, 1, 1}}, 0.01L));
  const test::ProgramResult r = RunTheRunner(f, {input, "-n", "5", "--precision", "double", "-o", f / "out.zel"});
  EXPECT_EQ(r.Code, 3) << r.Err;
  EXPECT_NE(r.Err.find("step 1: Floating point division by zero (pondons 6 and 12)"), std::string::npos) << r.Err;
  EXPECT_EQ(test::ReadBytes(f / "out.zel"), test::ReadBytes(input));
}

}  // namespace
}  // namespace corvanta
