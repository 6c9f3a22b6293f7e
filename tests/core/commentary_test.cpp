#include "core/commentary.h"

#include <gtest/gtest.h>

#include "support/private_tmpfs.h"
#include "support/test_folder.h"

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;

TEST(CommentaryName, ReplacesTheLastFourCharacters) {
  const struct {
    std::string Config, Commentary;
  } cases[] = {
      {"/home/u/zelons/ring.zel", "/home/u/zelons/ring.txt"},
      {"ring.ab", "rin.txt"},
      {"ring", ".txt"},
      {"abc", "abc.txt"},
      {"", ".txt"},
      {"/d/f\xC3\xA9.zel", "/d/f\xC3\xA9.txt"},          // é before the extension
      {"ring\xC3\xA9.z\xC3\xA9", "ring.txt"},           // é counts as one character
      {"\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC.txt"},  // two characters
  };
  for (const auto& c : cases) EXPECT_EQ(CommentaryName(c.Config), c.Commentary) << c.Config;
}

TEST(Commentary, EveryLineBreakFormReadsAsOneBreak) {
  const struct {
    std::string File, Text;
  } cases[] = {
      {"", ""},
      {"one line", "one line"},
      {"a\r\nb", "a\nb"},
      {"a\rb", "a\nb"},
      {"a\nb", "a\nb"},
      {"a\n\rb", "a\nb"},
      {"a\r\n\r\nb", "a\n\nb"},
      {"a\r\rb", "a\n\nb"},
      {"a\n\nb", "a\n\nb"},
      {"a\n\r\nb", "a\n\nb"},
      {"a\r\n", "a\n"},
      {"\r\n\xC3\xA9t\xC3\xA9\r", "\n\xC3\xA9t\xC3\xA9\n"},
  };
  TestFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.File));
    WriteBytes(dir / "c.txt", c.File);
    const auto text = LoadCommentaryText(dir / "c.txt");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.Text);
  }
}

TEST(Commentary, SavesLinesWithCrLfAndFinalBreakOnlyWhenTextEndsWithOne) {
  const struct {
    std::string Text, File;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\nb", "a\r\nb"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\r\nb\rc", "a\r\nb\r\nc"},
  };
  TestFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    WriteBytes(dir / "c.txt", "an older and longer commentary\r\n");
    SaveCommentaryText(dir / "c.txt", c.Text);
    EXPECT_EQ(ReadBytes(dir / "c.txt"), c.File);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"c.txt"});
  }
}

TEST(Commentary, MissingFileCannotBeLoaded) {
  TestFolder dir;
  EXPECT_FALSE(LoadCommentaryText(dir / "none.txt").has_value());
  EXPECT_FALSE(LoadCommentaryText(dir.Path().string()).has_value());  // a folder
}

}  // namespace
}  // namespace corvanta
