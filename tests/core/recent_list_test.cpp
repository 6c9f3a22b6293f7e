// The settings file and its recent files: the format keeps what it does
// not know and any name's bytes, the list is bounded and merged, and many
// programs adding at once under the lock lose none of the newest.
#include "core/recent_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/file_error.h"
#include "support/test_folder.h"
#include "support/unprivileged_files.h"
#include "support/within_seconds.h"

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;

TEST(RecentList, SettingsKeepOtherKeysAndAnyNamesBytes) {
  // Four kinds of byte that could upset a line-based format: 0xE9, which is not UTF-8 on its own,
  // a backslash, a newline and an equals sign.
  const std::string odd = std::string("/home/u/caf\xE9 a\\b\nc=d.zel");
  // Lines without an equals sign or with nothing before it are dropped. The split is at the first
  // equals sign, so zoom keeps x=y, and the last line counts although no newline ends it.
  Settings s = ParseSettings("speed=3\nrecent=/a.zel\nno equals sign\n=no key\nrecent=/b.zel\nzoom=x=y");
  EXPECT_EQ(s.Values("recent"), (std::vector<std::string>{"/a.zel", "/b.zel"}));
  s.SetValues("recent", {odd, "/a.zel"});
  const std::string text = FormatSettings(s);
  // The backslash is doubled and the newline becomes \n, so each entry stays on one line. The 0xE9
  // byte and the equals sign go out as they are, since the first equals sign already ends the key.
  EXPECT_EQ(text, "speed=3\nrecent=/home/u/caf\xE9 a\\\\b\\nc=d.zel\nrecent=/a.zel\nzoom=x=y\n");
  const Settings again = ParseSettings(text);
  EXPECT_EQ(again.Values("recent"), (std::vector<std::string>{odd, "/a.zel"}));
  EXPECT_EQ(again.Values("speed"), (std::vector<std::string>{"3"}));
  EXPECT_EQ(again.Values("zoom"), (std::vector<std::string>{"x=y"}));
}

TEST(RecentList, ANewEntryGoesFirstOnceAndTheOldestBeyondTheCapacityGoes) {
  std::vector<std::string> list;
  // Ten names into a list that ends at /f2 leaves /f2 to /f9, a capacity of eight: /f0 and /f1
  // have fallen off the end.
  for (int k = 0; k < 10; ++k) list = WithRecent(list, "/f" + std::to_string(k));
  ASSERT_EQ(list.size(), RecentCapacity);
  EXPECT_EQ(list.front(), "/f9");
  EXPECT_EQ(list.back(), "/f2");
  list = WithRecent(list, "/f5");
  EXPECT_EQ(list.front(), "/f5");
  // Had /f5 been put in front without removing its old place, the bounded list would hold only
  // seven different names.
  EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), RecentCapacity);
  // An empty name adds nothing, and an empty entry already in the list is dropped on the way.
  EXPECT_EQ(WithRecent({"/a", "", "/b"}, ""), (std::vector<std::string>{"/a", "/b"}));
}

TEST(RecentList, WhatCannotBeASettingsFileIsReadAsNoList) {
  const TestFolder dir;
  const std::string conf = dir / "corvanta.conf";
  EXPECT_TRUE(ReadRecentFiles(conf).empty());  // missing
  // The good entry stands after the filler, past the size limit. The whole file must be given up,
  // not read as far as the limit.
  WriteBytes(conf, std::string(SettingsSizeLimit, 'x') + "\nrecent=/a.zel\n");
  EXPECT_TRUE(ReadRecentFiles(conf).empty());  // too large
  ::unlink(conf.c_str());
  ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0);
  // Opening a pipe to read can block until a writer comes, so the read runs under a time limit.
  test::WithinSeconds(10, [&] { EXPECT_TRUE(ReadRecentFiles(conf).empty()); }, "reading a pipe");
  EXPECT_THROW(AddRecentFile(conf, "/a.zel"), IoError);  // never written into
  ::unlink(conf.c_str());
  WriteBytes(conf, "recent=/a.zel\nrecent=/a.zel\nrecent=\nrecent=/b.zel\n");
  // Reading cleans the list as adding does: the repeated and the empty entry go, and the order of
  // the first appearances stays.
  EXPECT_EQ(ReadRecentFiles(conf), (std::vector<std::string>{"/a.zel", "/b.zel"}));
}

// A settings file that is there but cannot be read holds settings we could
// not see: no change writes over it.
struct UnreadableSettingsCase {
  const char* Name;
  // Expected twice: as the Unreadable text of a plain read and as the Failure of the exception
  // that a change throws.
  const char* Failure;
  // Creates the file at the given path. A failed ASSERT inside returns from this function only,
  // not from the test that called it.
  void (*Make)(const std::string& conf);
};

const UnreadableSettingsCase UnreadableSettingsCases[] = {
    {"too large", TooLargeText,
     [](const std::string& conf) {
       // Whole settings stand before the filler and one after it, so a change built on a partial
       // read would lose the last.
       WriteBytes(conf, "speed=3\nzoom=2\n" + std::string(SettingsSizeLimit, '#') + "\nrecent=/a.zel\n");
     }},
    {"refused", "Access denied",
     [](const std::string& conf) {
       WriteBytes(conf, "speed=3\nrecent=/a.zel\n");
       // Writing stays permitted, so what protects the file must be the refusal after the failed
       // read, not its mode.
       ASSERT_EQ(::chmod(conf.c_str(), 0200), 0);  // writable, not readable
     }},
    {"a pipe", NotRegularFileText, [](const std::string& conf) { ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0); }},
};

class UnreadableSettings : public testing::TestWithParam<UnreadableSettingsCase> {};

TEST_P(UnreadableSettings, AreNeverWrittenOver) {
  const TestFolder dir;
  const std::string conf = dir / "corvanta.conf";
  GetParam().Make(conf);
  struct stat before {};
  ASSERT_EQ(::stat(conf.c_str(), &before), 0);
  const test::UnprivilegedFileAccess unprivileged;  // root too meets the mode
  EXPECT_EQ(ReadSettings(conf).Unreadable, GetParam().Failure);
  EXPECT_TRUE(ReadRecentFiles(conf).empty());
  // Both ways of changing the file, adding a recent name and setting a key, must refuse alike.
  const std::function<void()> changes[] = {[&] { AddRecentFile(conf, "/b.zel"); },
                                           [&] { WriteSetting(conf, "speed", "9"); }};
  for (const auto& change : changes) {
    try {
      test::WithinSeconds(10, change, "a change");
      // Reached only if the change returned normally. An exception of an unrelated type passes the
      // catch below and fails the test too.
      ADD_FAILURE() << "written over";
    } catch (const UnreadableSettingsError& e) {
      EXPECT_EQ(e.Failure(), GetParam().Failure);
      EXPECT_EQ(e.FileName(), conf);
    }
  }
  struct stat after {};
  ASSERT_EQ(::stat(conf.c_str(), &after), 0);
  // A file renamed into place would have another inode. A write in place would keep the inode, so
  // the size and the modification time are compared as well.
  EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSettings, testing::ValuesIn(UnreadableSettingsCases),
                         [](const auto& info) {
                           std::string name = info.param.Name;
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name: "too large" becomes too_large. The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(RecentList, AMissingSettingsFileIsNoProblem) {
  const TestFolder dir;
  const std::string conf = dir / "corvanta.conf";
  // The empty text tells a missing file from an unreadable one, so the add below may create it.
  EXPECT_EQ(ReadSettings(conf).Unreadable, "");
  AddRecentFile(conf, "/a.zel");
  EXPECT_EQ(ReadBytes(conf), "recent=/a.zel\n");
}

TEST(RecentList, ProgramsAddingAtOnceMergeUnderTheLock) {
  const TestFolder dir;
  const std::string conf = dir / "corvanta.conf";
  WriteBytes(conf, "speed=7\n");
  test::WithinSeconds(30, [&] {
    std::vector<std::thread> programs;
    // Twelve adds for eight places. Which names remain depends on the order in which the threads
    // get the lock, so only their number and distinctness are checked. Each thread copies k, which
    // changes as the loop goes on.
    for (int k = 0; k < 12; ++k)
      programs.emplace_back([&, k] { AddRecentFile(conf, "/f" + std::to_string(k) + ".zel"); });
    for (std::thread& t : programs) t.join();
  }, "twelve adds at once");
  const std::vector<std::string> list = ReadRecentFiles(conf);
  EXPECT_EQ(list.size(), RecentCapacity);
  EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), RecentCapacity);
  // A key that no add touches must survive all twelve rewrites of the file.
  EXPECT_EQ(ReadSettingsFile(conf).Values("speed"), (std::vector<std::string>{"7"}));
}

TEST(RecentList, AnAddGivesUpWhenAnotherProgramHoldsTheLock) {
  const TestFolder dir;
  const std::string conf = dir / "corvanta.conf";
  const int held = ::open((conf + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  // flock belongs to the open file, not to the process, so this descriptor shuts out an add in the
  // same process just as another program's would.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  test::WithinSeconds(10, [&] {
    try {
      AddRecentFile(conf, "/a.zel");
      ADD_FAILURE() << "written without the lock";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Failure(), BeingWrittenText);
    }
  }, "an add while the lock is held");
  ::close(held);
  // Closing the descriptor released the lock but left the lock file in place: an existing lock
  // file that nobody holds does not stop an add.
  AddRecentFile(conf, "/a.zel");
  EXPECT_EQ(ReadBytes(conf), "recent=/a.zel\n");
}

}  // namespace
}  // namespace corvanta
