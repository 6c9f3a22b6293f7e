/*
 * Checks the small file that holds one file name, which ReadStartFile puts into a world's
 * StartFileName and WriteStartFile writes from it. A read has three outcomes: true with the name
 * set, possibly to empty; false when the file is missing; or an IoError when its content or kind
 * cannot give a name. In the last two the world keeps the name it had, which the tests see by
 * setting it to "before" first. The rest covers where the file lives and how it is created. Each
 * test that touches the disk works in a TestFolder of its own.
 */
#include "core/start_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "core/errors.h"
#include "core/file_error.h"
#include "support/test_folder.h"
#include "support/within_seconds.h"

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;

// Byte 0x1A ends the name just as a carriage return does, while a newline or a zero byte inside it
// is kept. PATH_MAX counts the closing zero, so the longest name has PATH_MAX - 1 bytes; the limit
// applies to the name alone, not to what follows the carriage return.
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
      // Blanks and line ends only: no file named.
      {"\n", ""},
      {" \t \n\r/a.zel", ""},
      {" /a.zel", " /a.zel"},
      {std::string(PATH_MAX - 1, 'a'), std::string(PATH_MAX - 1, 'a')},  // the longest path
      {std::string(PATH_MAX - 1, 'a') + "\r" + std::string(PATH_MAX, 'b'), std::string(PATH_MAX - 1, 'a')},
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

TEST(StartFile, WhatNamesNoFileIsAnErrorAndKeepsTheName) {
  TestFolder dir;
  // One byte more than the longest name allowed, with no carriage return to end it sooner.
  WriteBytes(dir / "long.048", std::string(PATH_MAX, 'a'));
  ASSERT_EQ(::mkfifo((dir / "fifo.048").c_str(), 0644), 0);  // a read would wait for a writer
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.048").c_str()), 0);  // endless
  const struct {
    std::string File;
    std::string Failure;
  } cases[] = {
      {dir / "long.048", IoFailureText(ENAMETOOLONG)},
      {dir / "fifo.048", NotRegularFileText},
      {dir / "zero.048", NotRegularFileText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    WorldState w;
    w.StartFileName = "before";
    try {
      // The IoError has to come out through WithinSeconds to reach the catch below.
      test::WithinSeconds(10, [&] { ReadStartFile(w, c.File); }, "the read");
      ADD_FAILURE() << "it was read";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Failure(), c.Failure);
    }
    EXPECT_EQ(w.StartFileName, "before");
  }
}

// An absolute first argument wins; when it is null, empty or relative, .config under the home
// folder is used instead.
TEST(StartFile, LivesInTheConfigurationFolderOfTheBaseDirectories) {
  const struct {
    const char* Xdg;
    const char* Home;
    std::string Path;
  } cases[] = {
      {"/x/conf", "/home/u", "/x/conf/corvanta/Start.048"},
      {nullptr, "/home/u", "/home/u/.config/corvanta/Start.048"},
      {"", "/home/u", "/home/u/.config/corvanta/Start.048"},
      {"relative/conf", "/home/u", "/home/u/.config/corvanta/Start.048"},  // not absolute: ignored
      {"/x/caf\xE9", "/home/u", "/x/caf\xE9/corvanta/Start.048"},         // bytes as they are
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultStartFilePath(c.Xdg, c.Home), c.Path) << (c.Xdg ? c.Xdg : "(unset)");
}

// A missing file is an ordinary result, told by false and not by an exception.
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
  // The old content is 29 bytes and the new name 16, so writing over it without cutting the file
  // would leave 13 old bytes at the end.
  WriteBytes(path, "/a/much/longer/old/name.zel\r\n");
  WorldState w;
  w.StartFileName = "/home/u/ring.zel";
  WriteStartFile(w, path);
  EXPECT_EQ(ReadBytes(path), "/home/u/ring.zel");
  WorldState back;
  ASSERT_TRUE(ReadStartFile(back, path));
  EXPECT_EQ(back.StartFileName, w.StartFileName);
  // Nothing else may stay in the folder, such as a temporary file used for the write.
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"Start.048"});
}

TEST(StartFile, CreateEmptyMakesTheFoldersToo) {
  TestFolder dir;
  // Neither folder exists yet, and the doubled slash must not upset their creation.
  const std::string path = dir / "config//corvanta/Start.048";
  CreateEmptyStartFile(path);
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(ReadBytes(path), "");
  WorldState w;
  w.StartFileName = "before";
  // An empty file counts as read and clears the name, unlike a missing one.
  ASSERT_TRUE(ReadStartFile(w, path));
  EXPECT_EQ(w.StartFileName, "");
}

}  // namespace
}  // namespace corvanta
