// The example configurations as a user meets them: each is what the
// generator makes, its commentary says what to watch and names the formula,
// the time step and the annihilation switch the file holds, and it runs
// 1000 steps of that formula through corvanta-run without an arithmetic
// error.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "core/commentary.h"
#include "core/config_file.h"
#include "core/number_text.h"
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

// The value of the commentary's line "Key: value", or "" when there is none.
std::string LineValue(const std::string& text, const std::string& key) {
  const std::string start = key + ": ";
  std::size_t at = text.rfind("\n" + start);
  if (at == std::string::npos) return "";
  at += 1 + start.size();
  return text.substr(at, text.find('\n', at) - at);
}

// The runner's name of each formula the window's radio buttons offer.
const std::map<std::string, std::string> FormulaOption = {
    {"E-Pondons", "E"},   {"P-Pondons", "P"}, {"SE-Pondons", "SE"},
    {"SP-Pondons", "SP"}, {"AcceleratZero", "zero"}};

TEST(Examples, AreWhatTheGeneratorMakes) {
  test::TestFolder made;
  const test::ProgramResult r = test::RunProgram(CORVANTA_MAKE_EXAMPLES_PATH, {made.Path().string()}, made);
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::set<std::string> shipped = ZelNames(CORVANTA_EXAMPLES_DIR);
  EXPECT_GE(shipped.size(), 5u);
  EXPECT_EQ(ZelNames(made.Path()), shipped);
  for (const std::string& name : shipped)
    EXPECT_EQ(test::ReadBytes(made / name), test::ReadBytes(std::string(CORVANTA_EXAMPLES_DIR) + "/" + name))
        << name << " differs from what make_examples writes";
}

TEST(Examples, SayWhatToWatchAndRunTheirFormulaWithoutAnArithmeticError) {
  test::TestFolder scratch;
  for (const std::string& name : ZelNames(CORVANTA_EXAMPLES_DIR)) {
    SCOPED_TRACE(name);
    const std::string path = std::string(CORVANTA_EXAMPLES_DIR) + "/" + name;
    WorldState w;
    w.PondonCount = MaxPondons;
    ASSERT_NO_THROW(ReadConfigFileOrThrow(w, path));
    RestoreConfig(w);
    int live = 0;
    for (int i = 1; i <= MaxPondons; ++i) live += w.Present[i] != 0;
    EXPECT_GE(live, 2);

    const auto commentaryName = CommentaryName(path);
    ASSERT_TRUE(commentaryName.has_value());
    const auto commentary = LoadCommentary(*commentaryName);
    ASSERT_TRUE(commentary.has_value()) << "no commentary beside it";
    const std::string* text = &commentary->Text;
    EXPECT_NE(text->find("What to watch: "), std::string::npos);
    const auto formula = FormulaOption.find(LineValue(*text, "Formula"));
    ASSERT_NE(formula, FormulaOption.end()) << "Formula: '" << LineValue(*text, "Formula") << "'";
    EXPECT_EQ(LineValue(*text, "Time step"), RealToText(w.TimeStep));
    EXPECT_EQ(LineValue(*text, "Annihilation").substr(0, 3), w.AnnOn != 0 ? "on " : "off");

    const test::ProgramResult r =
        test::RunProgram(CORVANTA_RUN_PATH, {"-q", "-n", "1000", "-f", formula->second, path}, scratch);
    EXPECT_EQ(r.Code, 0) << r.Err;
  }
}

}  // namespace
}  // namespace corvanta
