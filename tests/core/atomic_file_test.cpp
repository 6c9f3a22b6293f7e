#include "core/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "core/file_error.h"
#include "support/file_nodes.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"
#include "support/unprivileged_files.h"
#include "support/within_seconds.h"

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;
using test::EntriesOf;
using test::FillFileSystem;
using test::MakeMemoryDevice;
using test::NodeKind;

constexpr uid_t Nobody = 65534;

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The failure text of a write, or "" when it succeeded.
std::string FailureOf(const std::function<void()>& write) {
  try {
    write();
    return "";
  } catch (const IoError& e) {
    return e.Failure();
  }
}

TEST(SafeWrite, ReplacesRegularFileKeepingItsModeAndLeavesNoTemporary) {
  TestFolder dir;
  const std::string file = dir / "a.zel";
  WriteBytes(file, "old content that is longer than the new");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const ino_t before = Inode(file);
  WriteFileSafely(file, "new");
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_NE(Inode(file), before);  // a new file renamed over the old one
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"a.zel"});
}

// A file's extended attributes and its access ACL stay when it is replaced
// by rename (a user's note, a named user's access).
TEST(SafeWrite, RenamedFileKeepsItsExtendedAttributesAndItsAcl) {
  TestFolder dir;
  const std::string file = dir / "shared.zel";
  WriteBytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const std::string note = "measured on the 24th";
  if (::setxattr(file.c_str(), "user.corvanta.note", note.data(), note.size(), 0) != 0)
    GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
  // user::rw- user:nobody:r-- group::r-- mask::r-- other::---, as the kernel stores it.
  std::string acl;
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) acl.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : {std::tuple{0x01u, 6u, ~0u}, std::tuple{0x02u, 4u, std::uint32_t{Nobody}},
                                      std::tuple{0x04u, 4u, ~0u}, std::tuple{0x10u, 4u, ~0u},
                                      std::tuple{0x20u, 0u, ~0u}}) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  const ino_t before = Inode(file);
  WriteFileSafely(file, "new");
  EXPECT_EQ(ReadBytes(file), "new");
  EXPECT_NE(Inode(file), before);  // renamed, not written in place
  const auto attribute = [&](const char* name) {
    std::string value(256, '\0');
    const ssize_t n = ::getxattr(file.c_str(), name, value.data(), value.size());
    value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return value;
  };
  EXPECT_EQ(attribute("user.corvanta.note"), note);
  EXPECT_EQ(attribute("system.posix_acl_access"), acl);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"shared.zel"});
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
    EXPECT_EQ(NodeKind(dir / "link.zel"), 'l');
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_EQ(ReadBytes(dir / "link.zel"), "new");
  }
}

TEST(SafeWrite, FailuresNameTheFileAndLeaveNothingBehind) {
  TestFolder dir;
  ::mkdir((dir / "folder").c_str(), 0755);
  WriteBytes(dir / "plain", "x");
  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  const struct {
    std::string Path;
    std::string Failure;
  } cases[] = {
      {dir / "missing/a.zel", "File not found"},
      {dir / "folder", IoFailureText(EISDIR)},
      {dir / "plain/a.zel", IoFailureText(ENOTDIR)},
      {dir / "loop", IoFailureText(ELOOP)},
      {dir / std::string(NAME_MAX + 1, 'n'), IoFailureText(ENAMETOOLONG)},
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
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"folder", "plain", "loop"}));
  EXPECT_EQ(ReadBytes(dir / "plain"), "x");
}

TEST(SafeWrite, ReadOnlyFileIsRefusedAndKept) {
  // Root may write every file, so a root run checks as user "nobody".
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
        const std::string failure = FailureOf([&] { WriteFileSafely(file, "new"); });
        return failure == "Access denied" ? "" : "failure was '" + failure + "'";
      });
  if (outcome.Skipped) GTEST_SKIP() << "cannot drop root rights here";
  EXPECT_EQ(outcome.Failure, "");
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"locked.zel"});
}

// Where a rename would not keep the file what it is, the file is written in
// place: the same file, its other names and its owner kept.
TEST(SafeWrite, WritesInPlaceWhereARenameWouldNotKeepTheFile) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* What;
    bool ReadOnlyFolder;
    bool OtherOwner;  // root only: a file of nobody that root may not give away
  } cases[] = {
      {"a writable file in a folder the user may not write", true, false},
      {"a file of another user", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.OtherOwner && !root) continue;
    TestFolder dir;
    const std::string file = dir / "shared.zel";
    WriteBytes(file, "the old content, longer than the new");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    if (c.OtherOwner) {
      ASSERT_EQ(::chown(file.c_str(), Nobody, Nobody), 0);
    }
    if (c.ReadOnlyFolder) {
      ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    }
    const ino_t before = Inode(file);
    {
      const test::UnprivilegedFileAccess unprivileged;
      EXPECT_EQ(FailureOf([&] { WriteFileSafely(file, "new"); }), "");
      // A new file in that folder cannot be made at all.
      if (c.ReadOnlyFolder) {
        EXPECT_EQ(FailureOf([&] { WriteFileSafely(dir / "new.zel", "x"); }), "Access denied");
      }
    }
    EXPECT_EQ(ReadBytes(file), "new");
    EXPECT_EQ(Inode(file), before);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.OtherOwner ? Nobody : ::geteuid());
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"shared.zel"});
  }
}

// Root gives the new file the old one's owner and group before the rename.
TEST(SafeWrite, RenamedFileKeepsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of another user";
  TestFolder dir;
  const std::string file = dir / "theirs.zel";
  WriteBytes(file, "old");
  ASSERT_EQ(::chown(file.c_str(), Nobody, Nobody), 0);
  const ino_t before = Inode(file);
  WriteFileSafely(file, "new");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_NE(st.st_ino, before);
  EXPECT_EQ(st.st_uid, Nobody);
  EXPECT_EQ(st.st_gid, Nobody);
  EXPECT_EQ(ReadBytes(file), "new");
}

// The group and the setuid, setgid and sticky bits stay whichever way the
// write goes: root gives them to the new file, a plain user (nobody, in a
// group the test gives it) too where it may, else the file is written in
// place.
TEST(SafeWrite, KeepsTheGroupAndTheSpecialBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of another group and runs as another user";
  constexpr gid_t Given = 4242, NotGiven = 4243;
  const struct {
    const char* What;
    bool AsNobody;
    gid_t Group;
    bool Renamed;
    mode_t Mode;  // after the write
  } cases[] = {
      {"root, a file of another user and group", false, Nobody, true, 07755},
      {"a user, its file in a group it is in", true, Given, true, 07755},
      // Any write by that user clears setgid, and only a member may set it.
      {"a user, its file in a group it is not in", true, NotGiven, false, 05755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TestFolder dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string file = dir / "tool";
    WriteBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), Nobody, c.Group), 0);
    ASSERT_EQ(::chmod(file.c_str(), 07755), 0);  // after the chown, which clears setuid and setgid
    const ino_t before = Inode(file);
    const auto outcome = test::RunInChild(
        [&] {
          if (c.AsNobody && (::setgroups(1, &Given) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            return false;
          return ::access(dir.Path().c_str(), W_OK | X_OK) == 0;  // the folder is reachable
        },
        [&] { return FailureOf([&] { WriteFileSafely(file, "new"); }); });
    if (outcome.Skipped) GTEST_SKIP() << "cannot run as nobody here";
    EXPECT_EQ(outcome.Failure, "");
    EXPECT_EQ(ReadBytes(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody);
    EXPECT_EQ(st.st_gid, c.Group);
    EXPECT_EQ(st.st_mode & 07777, c.Mode);
    EXPECT_EQ(st.st_ino != before, c.Renamed);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"tool"});
  }
}

// Two writers in place on one hard-linked file at once: the lock lets one
// write whole, then the other (or the other fails, saying so); the file
// never holds a mix of the two.
TEST(SafeWrite, TwoWritersInPlaceNeverMix) {
  const struct {
    const char* What;
    std::function<void(const std::string& file, const std::string& bytes)> Write;
  } writes[] = {
      {"whole writes", [](const std::string& file, const std::string& bytes) { WriteFileSafely(file, bytes); }},
      {"growing writes",
       [](const std::string& file, const std::string& bytes) {
         GrowingFile out(file, DeviceWait::AsCommandLineTools);
         for (std::size_t at = 0; at < bytes.size(); at += 4096) out.Append(bytes.substr(at, 4096));
         out.Commit();
       }},
  };
  const std::string contents[2] = {std::string(3 << 20, 'a'), std::string(2 << 20, 'b')};
  TestFolder dir;
  const std::string file = dir / "shared.csv";
  WriteBytes(file, "old");
  ASSERT_EQ(::link(file.c_str(), (dir / "other").c_str()), 0);
  for (const auto& w : writes) {
    SCOPED_TRACE(w.What);
    test::WithinSeconds(120, [&] {
      for (int round = 0; round < 12; ++round) {
        std::atomic<int> ready{0};
        std::string failures[2];
        auto writer = [&](int i) {
          ++ready;
          while (ready.load() < 2) {
          }
          failures[i] = FailureOf([&] { w.Write(file, contents[i]); });
        };
        std::thread first(writer, 0), second(writer, 1);
        first.join();
        second.join();
        for (const std::string& f : failures) {
          if (!f.empty()) {
            EXPECT_EQ(f, BeingWrittenText);
          }
        }
        ASSERT_TRUE(failures[0].empty() || failures[1].empty());
        const std::string now = ReadBytes(file);
        const bool whole = (failures[0].empty() && now == contents[0]) || (failures[1].empty() && now == contents[1]);
        ASSERT_TRUE(whole) << "round " << round << ": " << now.size() << " bytes, starting " << now.substr(0, 1)
                           << ", ending " << now.substr(now.size() - 1);
      }
    }, "two writers in place");
  }
  EXPECT_EQ(Inode(file), Inode(dir / "other"));
}

// A writer in place that cannot have the lock within a short time fails
// with a message naming the file, and leaves it as it was.
TEST(SafeWrite, AFileLockedByAnotherWriterIsReported) {
  TestFolder dir;
  const std::string file = dir / "busy.zel";
  WriteBytes(file, "old");
  ASSERT_EQ(::link(file.c_str(), (dir / "other").c_str()), 0);
  const int holder = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  try {
    WriteFileSafely(file, "new");
    ADD_FAILURE() << "the write succeeded";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Failure(), BeingWrittenText);
    EXPECT_EQ(e.FileName(), file);
  }
  EXPECT_EQ(FailureOf([&] { GrowingFile out(file, DeviceWait::AsCommandLineTools); }), BeingWrittenText);
  ::close(holder);
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(FailureOf([&] { WriteFileSafely(file, "new"); }), "");  // the lock went with its holder
  EXPECT_EQ(ReadBytes(dir / "other"), "new");
}

// Targets that are no plain file beside a writable folder, each in a tmpfs
// of its own: the node stays what it was, the old content stays where the
// write fails, no write waits, and nothing is left behind.
TEST(SafeWrite, TargetsOfEveryKind) {
  struct Case {
    const char* What;
    // Makes the target in folder m; returns "" or why it could not.
    std::function<std::string(const std::string& m, const std::string& target)> Make;
    std::string Bytes;
    DeviceWait Wait;
    std::string Failure;  // "" for success
    char KindAfter;
    // The content where the target was written, or kept.
    std::function<std::string(const std::string& m, const std::string& target)> Check;
  };
  const std::string small = "the new bytes";
  const std::string big(1 << 20, 'b');  // more than a pipe holds
  const std::string old = "old content";
  auto file = [&](const std::string&, const std::string& t) {
    WriteBytes(t, old);
    return std::string();
  };
  auto holds = [](std::string want) {
    return [want](const std::string&, const std::string& t) {
      return ReadBytes(t) == want ? std::string() : "content " + ReadBytes(t).substr(0, 40);
    };
  };
  auto nothing = [](const std::string&, const std::string&) { return std::string(); };
  int reader = -1;  // of the pipe, for the rows that need one
  std::string heard;
  auto fifo = [&](bool withReader) {
    return [&, withReader](const std::string&, const std::string& t) {
      if (::mkfifo(t.c_str(), 0644) != 0) return std::string("mkfifo failed");
      if (withReader) reader = ::open(t.c_str(), O_RDONLY | O_NONBLOCK);
      return std::string();
    };
  };
  auto drained = [&](std::string want) {
    return [&, want](const std::string&, const std::string&) {
      for (char buf[65536]; reader >= 0;) {
        const ssize_t n = ::read(reader, buf, sizeof buf);
        if (n <= 0) break;
        heard.append(buf, static_cast<std::size_t>(n));
      }
      return heard.substr(0, want.size()) == want ? std::string() : "the pipe got " + heard.substr(0, 40);
    };
  };

  const Case cases[] = {
      {"the null device", [](auto, auto t) { return MakeMemoryDevice(t, 3) ? "" : "no device"; },
       small, DeviceWait::Never, "", 'c', nothing},
      {"a device that is full", [](auto, auto t) { return MakeMemoryDevice(t, 7) ? "" : "no device"; },
       small, DeviceWait::AsCommandLineTools, "Disk full", 'c', nothing},
      {"a link to the null device",
       [](auto m, auto t) { return MakeMemoryDevice(m + "/null", 3) && ::symlink("null", t.c_str()) == 0 ? "" : "no link"; },
       small, DeviceWait::Never, "", 'l', [](auto m, auto) { return NodeKind(m + "/null") == 'c' ? "" : "the device went"; }},
      {"a pipe without a reader", fifo(false), small, DeviceWait::AsCommandLineTools, IoFailureText(ENXIO), 'p', nothing},
      {"a pipe with a reader", fifo(true), small, DeviceWait::Never, "", 'p', drained(small)},
      {"a pipe too full to take the bytes at once", fifo(true), big, DeviceWait::Never, IoFailureText(EAGAIN),
       'p', nothing},
      {"a hard link", [&](auto m, auto t) { file(m, t); return ::link(t.c_str(), (m + "/other").c_str()) == 0 ? "" : "no link"; },
       small, DeviceWait::Never, "", 'f',
       [&](auto m, auto t) { return ReadBytes(m + "/other") == small && Inode(t) == Inode(m + "/other") ? "" : "the other name differs"; }},
      {"a name of 255 bytes", file, small, DeviceWait::Never, "", 'f', holds(small)},
      {"a full disk", [&](auto m, auto t) { file(m, t); return FillFileSystem(m + "/filler") ? "" : "not full"; },
       big, DeviceWait::Never, "Disk full", 'f', holds(old)},
      {"a full disk under a hard link",
       [&](auto m, auto t) { file(m, t); return ::link(t.c_str(), (m + "/other").c_str()) == 0 && FillFileSystem(m + "/filler") ? "" : "not full"; },
       big, DeviceWait::Never, "Disk full", 'f',
       [&](auto m, auto t) { return ReadBytes(t) == old && ReadBytes(m + "/other") == old ? "" : "old content lost"; }},
  };
  TestFolder dir;
  const std::string mount = dir / "mnt";
  ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string name = std::string(c.What) == "a name of 255 bytes" ? std::string(255, 'n') : "target";
    const auto outcome = test::RunWithPrivateTmpfs(mount, 1 << 19, [&]() -> std::string {
      ::alarm(20);  // a write that waits ends the child
      const std::string target = mount + "/" + name;
      if (const std::string made = c.Make(mount, target); !made.empty()) return "setup: " + made;
      const std::set<std::string> before = EntriesOf(mount);
      const std::string failure = FailureOf([&] { WriteFileSafely(target, c.Bytes, c.Wait); });
      if (failure != c.Failure) return "failure '" + failure + "', not '" + c.Failure + "'";
      if (NodeKind(target) != c.KindAfter) return std::string("the target is now of kind ") + NodeKind(target);
      if (EntriesOf(mount) != before) return "entries changed: a temporary was left";
      return c.Check(mount, target);
    });
    if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
    EXPECT_EQ(outcome.Failure, "");
  }
}

// A pipe whose reader goes away is an error of the write, not the end of
// the program; a pipe read slowly is waited for by the runner's writes.
TEST(SafeWrite, PipesAndTheirReaders) {
  TestFolder dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);

  int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    GrowingFile out(pipe, DeviceWait::AsCommandLineTools);
    ::close(reader);
    out.Append("nobody reads this");
    EXPECT_EQ(FailureOf([&] { out.Commit(); }), IoFailureText(EPIPE));
  }

  reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string big(4 << 20, 'z');
  std::string heard;
  std::thread slowReader([&] {
    // Small reads, and none while no writer is there yet (10 s at most).
    for (int idle = 0; heard.size() < big.size() && idle < 10000;) {
      char buf[4096];
      const ssize_t n = ::read(reader, buf, sizeof buf);
      if (n > 0) {
        heard.append(buf, static_cast<std::size_t>(n));
      } else {
        ++idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  EXPECT_EQ(FailureOf([&] { WriteFileSafely(pipe, big, DeviceWait::AsCommandLineTools); }), "");
  slowReader.join();
  ::close(reader);
  EXPECT_EQ(heard.size(), big.size());
  EXPECT_EQ(NodeKind(pipe), 'p');
}

// Paths too long for a temporary beside the target: an existing file is
// written in place, a new one made directly.
TEST(SafeWrite, PathWithNoRoomForATemporaryName) {
  TestFolder dir;
  const std::string folder = test::FolderAtTheLongestPath(dir.Path().string(), std::string("f.zel").size());
  ASSERT_NE(folder, "");
  const std::string fresh = folder + "/f.zel";
  ASSERT_EQ(fresh.size(), static_cast<std::size_t>(PATH_MAX - 1));
  EXPECT_EQ(FailureOf([&] { WriteFileSafely(fresh, "made"); }), "");
  EXPECT_EQ(ReadBytes(fresh), "made");
  const ino_t made = Inode(fresh);
  EXPECT_EQ(FailureOf([&] { WriteFileSafely(fresh, "again"); }), "");
  EXPECT_EQ(ReadBytes(fresh), "again");
  EXPECT_EQ(Inode(fresh), made);
  EXPECT_EQ(EntriesOf(folder), std::set<std::string>{"f.zel"});
}

TEST(GrowingFile, ReachesTheTargetOnlyAtCommit) {
  TestFolder dir;
  const std::string file = dir / "table.csv";
  WriteBytes(file, "old table");
  {
    GrowingFile out(file, DeviceWait::AsCommandLineTools);
    out.Append("head\n");
    out.Append(std::string(200000, 'r'));  // past a flush
    EXPECT_EQ(ReadBytes(file), "old table");
    // Not committed: the old file stays, the temporary goes.
  }
  EXPECT_EQ(ReadBytes(file), "old table");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"table.csv"});
  {
    GrowingFile out(file, DeviceWait::AsCommandLineTools);
    out.Append("head\n");
    out.Append("row\n");
    out.Commit();
  }
  EXPECT_EQ(ReadBytes(file), "head\nrow\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"table.csv"});
}

// While it is written, the temporary has no name where the file system
// allows one (here a tmpfs); where it cannot be linked later (no /proc to
// reach it by), it has its hidden name from the start. Either way the
// target gets the bytes at Commit and nothing else is left.
TEST(GrowingFile, TheTemporaryHasANameOnlyOnceWhole) {
  const struct {
    const char* What;
    bool HideProc;
    bool NamedWhileWritten;
  } cases[] = {
      {"unnamed while written", false, false},
      {"no /proc: a hidden name from the start", true, true},
  };
  TestFolder dir;
  const std::string mount = dir / "mnt";
  ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto outcome = test::RunWithPrivateTmpfs(mount, 16 << 20, [&]() -> std::string {
      if (c.HideProc && ::mount("corvanta-test", "/proc", "tmpfs", 0, "size=1m") != 0) return "/proc not hidden";
      const std::string file = mount + "/table.csv";
      WriteBytes(file, "old table");
      GrowingFile out(file, DeviceWait::Never);
      out.Append(std::string(200000, 'r'));  // past a flush
      const std::set<std::string> entries = EntriesOf(mount);
      if (entries.size() != (c.NamedWhileWritten ? 2u : 1u) || !entries.contains("table.csv"))
        return std::to_string(entries.size()) + " entries while written";
      if (c.NamedWhileWritten && entries.begin()->substr(0, 3) != ".cv") return "no hidden name";
      if (ReadBytes(file) != "old table") return "the target changed before Commit";
      out.Commit();
      if (ReadBytes(file) != std::string(200000, 'r')) return "not the bytes written";
      if (EntriesOf(mount) != std::set<std::string>{"table.csv"}) return "a temporary was left";
      return "";
    });
    if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
    EXPECT_EQ(outcome.Failure, "");
  }
}

// Every signal whose default action ends the program, during a save: no
// temporary file is left, the program ends by that same signal, and a write
// in place is finished first. SIGKILL too, which no handler sees: the
// temporary has no name while it is written. The child saves; the parent
// sends the signal as soon as the save has begun.
TEST(SafeWrite, SignalDuringASaveLeavesNoTemporary) {
  struct Case {
    std::string What;
    int Signal;
    bool InPlace;  // a hard-linked target, written whole in place
  };
  std::vector<Case> cases;
  const struct {
    const char* Name;
    int Signal;
  } ending[] = {
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},   {"SIGQUIT", SIGQUIT}, {"SIGTERM", SIGTERM},
      {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2}, {"SIGPIPE", SIGPIPE}, {"SIGALRM", SIGALRM},
      {"SIGXCPU", SIGXCPU},     {"SIGXFSZ", SIGXFSZ}, {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
      {"SIGPOLL", SIGPOLL},     {"SIGPWR", SIGPWR},   {"SIGSYS", SIGSYS},   {"SIGTRAP", SIGTRAP},
      {"SIGABRT", SIGABRT},     {"SIGBUS", SIGBUS},   {"SIGSEGV", SIGSEGV}, {"SIGFPE", SIGFPE},
      {"SIGILL", SIGILL},       {"SIGSTKFLT", SIGSTKFLT}, {"SIGKILL", SIGKILL},
  };
  for (const auto& e : ending) cases.push_back({e.Name, e.Signal, false});
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    cases.push_back({"SIGRTMIN+" + std::to_string(sig - SIGRTMIN), sig, false});
  cases.push_back({"SIGTERM in place", SIGTERM, true});
  cases.push_back({"SIGUSR1 in place", SIGUSR1, true});
  const std::string old = "old content";
  const std::string fresh(64 << 20, 'n');  // long enough to be interrupted
  TestFolder dir;
  const std::string mount = dir / "mnt";
  ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const auto outcome = test::RunWithPrivateTmpfs(mount, 256 << 20, [&]() -> std::string {
      const std::string file = mount + "/saved.zel";
      WriteBytes(file, old);
      if (c.InPlace && ::link(file.c_str(), (mount + "/other").c_str()) != 0) return "no link";
      const std::set<std::string> before = EntriesOf(mount);
      // Begun: the target opened in place, or the temporary's first bytes
      // written (told through a pipe: an unnamed file makes no entry to watch).
      const int watch = ::inotify_init1(IN_CLOEXEC);
      ::inotify_add_watch(watch, mount.c_str(), IN_OPEN);
      int begun[2];
      if (::pipe2(begun, O_CLOEXEC) != 0) return "no pipe";
      const pid_t saver = ::fork();
      if (saver == 0) {
        ::signal(c.Signal, SIG_DFL);  // as it is in a program started plainly
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (c.InPlace) {
          WriteFileSafely(file, fresh);
        } else {
          GrowingFile out(file, DeviceWait::Never);
          out.Append(fresh.substr(0, 1 << 17));  // written to the temporary
          if (::write(begun[1], "b", 1) != 1) ::_exit(3);
          ::pause();
        }
        ::_exit(0);
      }
      ::alarm(20);
      alignas(inotify_event) char events[4096];
      char told;
      if (c.InPlace ? ::read(watch, events, sizeof events) <= 0 : ::read(begun[0], &told, 1) != 1)
        return "the save did not begin";
      ::kill(saver, c.Signal);
      int status = 0;
      ::waitpid(saver, &status, 0);
      if (!WIFSIGNALED(status) || WTERMSIG(status) != c.Signal)
        return "the saver did not end by the signal: status " + std::to_string(status);
      if (EntriesOf(mount) != before) return "a temporary was left";
      const std::string now = ReadBytes(file);
      if (c.InPlace ? now != fresh : now != old) return "content of " + std::to_string(now.size()) + " bytes";
      return "";
    });
    if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
    EXPECT_EQ(outcome.Failure, "");
  }
}

TEST(IoFailureText, NamesTheFailure) {
  const struct {
    int Errno;
    const char* Text;
  } cases[] = {
      {ENOENT, "File not found"},
      {EACCES, "Access denied"},
      {EPERM, "Access denied"},
      {EROFS, "Access denied"},
      {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},
      {EIO, "I/O error 5 (Input/output error)"},
      {EISDIR, "I/O error 21 (Is a directory)"},
      {ELOOP, "I/O error 40 (Too many levels of symbolic links)"},
      {ENAMETOOLONG, "I/O error 36 (File name too long)"},
  };
  for (const auto& c : cases) EXPECT_EQ(IoFailureText(c.Errno), c.Text) << c.Errno;
}

}  // namespace
}  // namespace corvanta
