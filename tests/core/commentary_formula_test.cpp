#include "core/commentary_formula.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(CommentaryFormula, TheFirstLineOfTheFormNamesTheFormula) {
  const struct {
    const char* Text;
    std::optional<Formula> Named;
  } cases[] = {
      {"Formula: E", Formula::E},
      {"Formula: P", Formula::P},
      {"Formula: SE", Formula::SE},
      {"Formula: SP", Formula::SP},
      {"Formula: zero", Formula::Zero},
      {"A title\n\nWhat to watch: ...\n\nFormula: SP\nTime step: 0.002\n", Formula::SP},
      {"x\r\nFormula: SE\r\nTime step: 0.01", Formula::SE},  // CR LF
      {"x\rFormula: P\r", Formula::P},                        // lone CR
      {"Formula: SP \t\n", Formula::SP},                      // blanks after the name
      // The first such line counts; lines that name nothing do not.
      {"Formula: P\nFormula: SP\n", Formula::P},
      {"Formula: SP-Pondons\nFormula: SE\n", Formula::SE},
      // Not such a line: other spellings, case, spacing, text around it.
      {"", std::nullopt},
      {"No Comment", std::nullopt},
      {"Formula: SP-Pondons", std::nullopt},
      {"Formula: sp", std::nullopt},
      {"Formula: Zero", std::nullopt},
      {"formula: SP", std::nullopt},
      {"Formula:SP", std::nullopt},
      {"Formula:  SP", std::nullopt},
      {" Formula: SP", std::nullopt},
      {"The Formula: SP", std::nullopt},
      {"Formula: S", std::nullopt},
      {"Formula: ", std::nullopt},
      {"Formula: SPX", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CommentaryFormula(c.Text), c.Named) << '"' << c.Text << '"';
  // A NUL inside the line is part of it.
  EXPECT_EQ(CommentaryFormula(std::string("Formula: SP\0", 12)), std::nullopt);
}

TEST(CommentaryFormula, EveryFormulaReadsBackFromItsOwnLine) {
  for (Formula f : AllFormulas)
    EXPECT_EQ(CommentaryFormula(std::string("note\nFormula: ") + CommentaryFormulaName(f) + "\n"), f);
}

}  // namespace
}  // namespace corvanta
