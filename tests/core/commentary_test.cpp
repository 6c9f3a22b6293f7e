#include "core/commentary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/file_error.h"
#include "support/test_folder.h"
#include "support/within_seconds.h"

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;

TEST(CommentaryName, ReplacesTheLastFourCharactersOfTheFilesOwnName) {
  const struct {
    std::string Config;
    std::optional<std::string> Commentary;
  } cases[] = {
      {"/home/u/zelons/ring.zel", "/home/u/zelons/ring.txt"},
      {"ring.ab", "rin.txt"},
      {"ring", ".txt"},
      {"abc", "abc.txt"},
      {"", ".txt"},
      {"/d/f\xC3\xA9.zel", "/d/f\xC3\xA9.txt"},          // é before the extension
      {"ring\xC3\xA9.z\xC3\xA9", "ring.txt"},           // é counts as one character
      {"\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC.txt"},  // two characters
      // A dot or a short name never moves the commentary out of the folder.
      {"/home/u/sim.v2/a.zel", "/home/u/sim.v2/a.txt"},
      {"/home/u/sim.v2/ab", "/home/u/sim.v2/ab.txt"},
      {"/home/u/sim.v2/abcd", "/home/u/sim.v2/.txt"},
      {"/d/\xC3\xA9\xC3\xA9\xC3\xA9", "/d/\xC3\xA9\xC3\xA9\xC3\xA9.txt"},
      // The configuration's own name: no commentary.
      {"cfg.txt", std::nullopt},
      {"/home/u/notes.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CommentaryName(c.Config), c.Commentary) << c.Config;
}

// Byte strings a commentary may hold, read and written back.
const struct {
  const char* What;
  std::string Bytes;
  bool SingleByte;  // not UTF-8
} kCommentaries[] = {
    {"ASCII, CR LF", "first line\r\nsecond\r\n", false},
    {"ASCII, LF", "first line\nsecond\n", false},
    {"no break at the end", "one\ntwo", false},
    {"UTF-8 with a no-break space and a line separator",
     "caf\xC3\xA9\xC2\xA0" "au lait\xE2\x80\xA8next\r\n", false},
    {"UTF-8 byte order mark", "\xEF\xBB\xBFtext", false},
    {"CP1251 Cyrillic", "\xCF\xF0\xE8\xEC\xE5\xF0\r\n\xF2\xE5\xEA\xF1\xF2", true},
    {"a lone 0xFF", "ab\xFF" "cd", true},
    {"mixed breaks", "a\r\nb\nc\rd\n\re", false},
    {"only breaks", "\r\n\n\r\r\n", false},
    {"a NUL", std::string("a\0b\r\n", 5), false},
    {"a cut UTF-8 sequence", "end \xE2\x82", true},
    {"empty", "", false},
};

TEST(Commentary, ReadThenWrittenBackGivesTheSameBytes) {
  TestFolder dir;
  for (const auto& c : kCommentaries) {
    SCOPED_TRACE(c.What);
    const CommentaryFile read = CommentaryFromBytes(c.Bytes);
    EXPECT_EQ(read.SingleByte, c.SingleByte);
    EXPECT_EQ(read.Text.find('\r'), std::string::npos);
    EXPECT_EQ(CommentaryBytes(read, read.Text), c.Bytes);

    WriteBytes(dir / "c.txt", c.Bytes);
    const auto loaded = LoadCommentary(dir / "c.txt");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->Text, read.Text);
    SaveCommentary(dir / "c.txt", *loaded, loaded->Text);
    EXPECT_EQ(ReadBytes(dir / "c.txt"), c.Bytes);
  }
}

TEST(Commentary, AnEditChangesOnlyWhatWasEdited) {
  for (const auto& c : kCommentaries) {
    SCOPED_TRACE(c.What);
    const CommentaryFile read = CommentaryFromBytes(c.Bytes);
    // One character typed at the end of the first line, in either encoding.
    for (const auto& [typed, asBytes] : {std::pair<std::string, std::string>{"x", "x"},
                                         {"\xC3\xA9", c.SingleByte ? "\xE9" : "\xC3\xA9"}}) {
      std::string text = read.Text, bytes = c.Bytes;
      text.insert(std::min(text.find('\n'), text.size()), typed);
      bytes.insert(std::min(bytes.find_first_of("\r\n"), bytes.size()), asBytes);
      EXPECT_EQ(CommentaryBytes(read, text), bytes);
    }
  }
}

TEST(Commentary, NewLinesTakeTheBreaksAroundThem) {
  const struct {
    std::string File, Text, Written;
  } cases[] = {
      // A line put in or taken out: the lines around keep their breaks.
      {"a\r\nb\nc\rd", "a\nb\nnew\nc\nd", "a\r\nb\nnew\nc\rd"},
      {"a\r\nb\nc\rd", "a\nc\nd", "a\nc\rd"},
      // A break where the file had none: the file's first kind, else CR LF.
      {"one\ntwo", "one\ntwo\nthree", "one\ntwo\nthree"},
      {"one", "one\ntwo", "one\r\ntwo"},
      {"", "typed\n", "typed\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.File));
    EXPECT_EQ(CommentaryBytes(CommentaryFromBytes(c.File), c.Text), c.Written);
  }
  // Without a file: UTF-8 and CR LF.
  EXPECT_EQ(CommentaryBytes(CommentaryFile{}, "a\nb\xC3\xA9"), "a\r\nb\xC3\xA9");
}

TEST(Commentary, ACharacterTheSingleByteReadingCannotHoldIsRefused) {
  TestFolder dir;
  const std::string file = dir / "c.txt";
  WriteBytes(file, "\xCF\xF0\xE8\r\n");
  const auto read = LoadCommentary(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(CommentaryBytes(*read, read->Text + "\xE2\x82\xAC"), std::nullopt);  // the euro sign
  try {
    SaveCommentary(file, *read, read->Text + "\xE2\x82\xAC");
    ADD_FAILURE() << "the save succeeded";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Failure(), IoFailureText(EILSEQ));
  }
  EXPECT_EQ(ReadBytes(file), "\xCF\xF0\xE8\r\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"c.txt"});
}

TEST(Commentary, WhatIsNoFileOrTooLargeIsNotRead) {
  TestFolder dir;
  EXPECT_FALSE(LoadCommentary(dir / "none.txt").has_value());
  EXPECT_FALSE(LoadCommentary(dir.Path().string()).has_value());  // a folder

  // The largest that is read, and one byte more (sparse files, read fast).
  const std::string largest = dir / "largest.txt", larger = dir / "larger.txt";
  WriteBytes(largest, "");
  WriteBytes(larger, "");
  ASSERT_EQ(::truncate(largest.c_str(), CommentaryLimit), 0);
  ASSERT_EQ(::truncate(larger.c_str(), CommentaryLimit + 1), 0);
  const auto read = LoadCommentary(largest);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Text.size(), CommentaryLimit);

  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);  // no writer: a read would wait
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.txt").c_str()), 0);  // endless
  const struct {
    std::string File;
    std::string Failure;
  } refused[] = {
      {larger, IoFailureText(EFBIG)},
      {dir / "fifo.txt", NotRegularFileText},
      {dir / "zero.txt", NotRegularFileText},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.File);
    try {
      test::WithinSeconds(10, [&] { LoadCommentary(c.File); }, "the load");
      ADD_FAILURE() << "it loaded";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Failure(), c.Failure);
      EXPECT_EQ(e.FileName(), c.File);
    }
  }
}

}  // namespace
}  // namespace corvanta
