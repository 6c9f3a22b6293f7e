#include "core/start_file.h"

#include <gtest/gtest.h>

#include "support/private_tmpfs.h"
#include "support/test_folder.h"

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;

TEST(StartFile, NameEndsAtFirstCarriageReturnOrEndOfText) {
  const struct {
    std::string Content;
    std::string Name;
  } cases[] = {
      {"", ""},
      {"/home/u/ring.zel", "/home/u/ring.zel"},
      {"/home/u/ring.zel\r\n", "/home/u/ring.zel"},
      {"/home/u/ring.zel\n", "/home/u/ring.zel\n"},
      {"/a/b\nc.zel\rrest", "/a/b\nc.zel"},
      {"/a.zel\x1A/b.zel\r", "/a.zel"},
      {"\r/a.zel", ""},
      {std::string("/a\0b.zel", 8), std::string("/a\0b.zel", 8)},
      {"/home/u/f\xC3\xA9.zel", "/home/u/f\xC3\xA9.zel"},
  };
  TestFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Content));
    WriteBytes(dir / "Start.048", c.Content);
    WorldState w;
    w.StartFileName = "before";
    ASSERT_TRUE(ReadStartFile(w, dir / "Start.048"));
    EXPECT_EQ(w.StartFileName, c.Name);
  }
}

TEST(StartFile, MissingFileIsReportedAndNameKept) {
  TestFolder dir;
  WorldState w;
  w.StartFileName = "before";
  EXPECT_FALSE(ReadStartFile(w, dir / "Start.048"));
  EXPECT_EQ(w.StartFileName, "before");
}

TEST(StartFile, WritesTheNameWithoutLineEndOverTheOldOne) {
  TestFolder dir;
  const std::string path = dir / "Start.048";
  WriteBytes(path, "/a/much/longer/old/name.zel\r\n");
  WorldState w;
  w.StartFileName = "/home/u/ring.zel";
  WriteStartFile(w, path);
  EXPECT_EQ(ReadBytes(path), "/home/u/ring.zel");
  WorldState back;
  ASSERT_TRUE(ReadStartFile(back, path));
  EXPECT_EQ(back.StartFileName, w.StartFileName);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"Start.048"});
}

TEST(StartFile, CreateEmptyMakesTheFoldersToo) {
  TestFolder dir;
  const std::string path = dir / "config//corvanta/Start.048";
  CreateEmptyStartFile(path);
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(ReadBytes(path), "");
  WorldState w;
  w.StartFileName = "before";
  ASSERT_TRUE(ReadStartFile(w, path));
  EXPECT_EQ(w.StartFileName, "");
}

}  // namespace
}  // namespace corvanta
