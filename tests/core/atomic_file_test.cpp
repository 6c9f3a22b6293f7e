#include "core/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/errors.h"
#include "core/file_error.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;

TEST(SafeWrite, ReplacesRegularFileKeepingItsModeAndLeavesNoTemporary) {
  TestFolder dir;
  const std::string file = dir / "a.zel";
  WriteBytes(file, "old content that is longer than the new");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  WriteFileSafely(file, "new");
  EXPECT_EQ(ReadBytes(file), "new");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"a.zel"});
}

TEST(SafeWrite, CreatesNewFileWithTheUsualMode) {
  TestFolder dir;
  const mode_t mask = ::umask(022);
  WriteFileSafely(dir / "fresh.txt", std::string("a\0b", 3));
  ::umask(mask);
  EXPECT_EQ(ReadBytes(dir / "fresh.txt"), std::string("a\0b", 3));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "fresh.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"fresh.txt"});
}

TEST(SafeWrite, FollowsSymbolicLinksAndKeepsThem) {
  const struct {
    const char* Name;
    const char* LinkText;  // relative to the folder
    bool TargetExists;
  } cases[] = {
      {"link to a file", "real.zel", true},
      {"link into a subfolder", "sub/real.zel", true},
      {"dangling link", "real.zel", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestFolder dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    const std::string real = dir / c.LinkText;
    if (c.TargetExists) WriteBytes(real, "old");
    ASSERT_EQ(::symlink(c.LinkText, (dir / "link.zel").c_str()), 0);
    WriteFileSafely(dir / "link.zel", "new");
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.zel").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_EQ(ReadBytes(dir / "link.zel"), "new");
  }
}

TEST(SafeWrite, WritesIntoPipeDirectly) {
  TestFolder dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // Opening both ends here keeps the writer's open from waiting for a reader.
  const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WriteFileSafely(pipe, "through the pipe");
  char buf[64] = {};
  const ssize_t n = ::read(reader, buf, sizeof buf);
  ::close(reader);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "through the pipe");
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"pipe"});
}

TEST(SafeWrite, FailuresNameTheFileAndLeaveNothingBehind) {
  TestFolder dir;
  ::mkdir((dir / "folder").c_str(), 0755);
  WriteBytes(dir / "plain", "x");
  const struct {
    std::string Path;
    std::string Failure;
  } cases[] = {
      {dir / "missing/a.zel", "File not found"},
      {dir / "folder", "I/O error " + std::to_string(EISDIR)},
      {dir / "plain/a.zel", "I/O error " + std::to_string(ENOTDIR)},
      {"", "File not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    try {
      WriteFileSafely(c.Path, "data");
      ADD_FAILURE() << "the write succeeded";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Failure(), c.Failure);
      EXPECT_EQ(e.FileName(), c.Path);
    }
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"folder", "plain"}));
  EXPECT_EQ(ReadBytes(dir / "plain"), "x");
}

TEST(SafeWrite, ReadOnlyFileIsRefusedAndKept) {
  // Root may write every file, so a root run checks as user "nobody".
  constexpr uid_t Nobody = 65534;
  TestFolder dir;
  const std::string file = dir / "locked.zel";
  WriteBytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), Nobody, Nobody), 0);
  }
  const auto outcome = test::RunInChild(
      [&] {
        if (root && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) return false;
        return ::access(dir.Path().c_str(), W_OK | X_OK) == 0;  // the folder is reachable
      },
      [&]() -> std::string {
        try {
          WriteFileSafely(file, "new");
          return "the write succeeded";
        } catch (const IoError& e) {
          if (e.Failure() != "Access denied") return "failure was " + e.Failure();
        }
        return "";
      });
  if (outcome.Skipped) GTEST_SKIP() << "cannot drop root rights here";
  EXPECT_EQ(outcome.Failure, "");
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"locked.zel"});
}

TEST(IoFailureText, NamesTheFailure) {
  const struct {
    int Errno;
    const char* Text;
  } cases[] = {
      {ENOENT, "File not found"}, {EACCES, "Access denied"}, {EPERM, "Access denied"},
      {EROFS, "Access denied"},   {ENOSPC, "Disk full"},     {EDQUOT, "Disk full"},
      {EIO, "I/O error 5"},       {EISDIR, "I/O error 21"},
  };
  for (const auto& c : cases) EXPECT_EQ(IoFailureText(c.Errno), c.Text) << c.Errno;
}

}  // namespace
}  // namespace corvanta
