// The safe write and its signal handlers where the system answers otherwise
// than it does here: stand-ins for two system calls, defined in this test
// program, so that the core's calls reach them. Each passes the call on to
// the kernel unless a test has switched it.
//
// - fsetxattr refuses the attributes a test names, as a file system that
//   cannot hold them does: the safe write must then write in place.
// - unlink counts the removals of the one name a test watches (in memory
//   shared with the test's child processes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

#include "core/atomic_file.h"
#include "core/temporary_cleanup.h"
#include "support/test_folder.h"

namespace {

// fsetxattr: names beginning with this are refused with EPERM (none: nullptr).
std::atomic<const char*> refusedAttributes{nullptr};

// unlink: the watched name and the count of its removals, in shared memory.
struct UnlinkWatch {
  char Name[4096];
  std::atomic<int> Removals;
};
UnlinkWatch* unlinkWatch = nullptr;

}  // namespace

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  const char* refused = refusedAttributes.load();
  if (refused != nullptr && std::strncmp(name, refused, std::strlen(refused)) == 0) {
    errno = EPERM;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsetxattr, fd, name, value, size, flags));
}

// Safe in a signal handler: no allocation, the kernel called directly.
extern "C" int unlink(const char* name) {
  if (unlinkWatch != nullptr && std::strcmp(name, unlinkWatch->Name) == 0) ++unlinkWatch->Removals;
  return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, name, 0));
}

namespace corvanta {
namespace {

using test::ReadBytes;
using test::TestFolder;
using test::WriteBytes;

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string Attribute(const std::string& file, const char* name) {
  std::string value(256, '\0');
  const ssize_t n = ::getxattr(file.c_str(), name, value.data(), value.size());
  value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return value;
}

// user::rw- user:nobody:r-- group::r-- mask::r-- other::---, as the kernel stores it.
std::string NobodyMayReadAcl() {
  std::string acl;
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) acl.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : {std::tuple{0x01u, 6u, ~0u}, std::tuple{0x02u, 4u, 65534u},
                                      std::tuple{0x04u, 4u, ~0u}, std::tuple{0x10u, 4u, ~0u},
                                      std::tuple{0x20u, 0u, ~0u}}) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return acl;
}

class RefusedAttributes {
 public:
  explicit RefusedAttributes(const char* prefix) { refusedAttributes = prefix; }
  ~RefusedAttributes() { refusedAttributes = nullptr; }
  RefusedAttributes(const RefusedAttributes&) = delete;
  RefusedAttributes& operator=(const RefusedAttributes&) = delete;
};

// A file whose attribute cannot be given to a new file is written in place,
// where it keeps it: the write never drops who may read the file, nor a
// note kept with it. Whole writes and growing ones alike.
TEST(SafeWriteWithoutAttributes, AFileWhoseAttributeCannotBeCopiedIsWrittenInPlace) {
  const struct {
    const char* What;
    const char* Attribute;
    std::string Value;
    bool Growing;
  } cases[] = {
      {"a user attribute, whole", "user.corvanta.note", "measured on the 24th", false},
      {"a user attribute, growing", "user.corvanta.note", "measured on the 24th", true},
      {"an access ACL, whole", "system.posix_acl_access", NobodyMayReadAcl(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TestFolder dir;
    const std::string file = dir / "shared.zel";
    WriteBytes(file, "old content, longer than the new");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (::setxattr(file.c_str(), c.Attribute, c.Value.data(), c.Value.size(), 0) != 0)
      GTEST_SKIP() << c.Attribute << " cannot be set here: " << std::strerror(errno);
    const ino_t before = Inode(file);
    {
      const RefusedAttributes refused(c.Attribute);
      if (c.Growing) {
        GrowingFile out(file, DeviceWait::Never);
        EXPECT_TRUE(out.WritesInPlace());
        out.Append("new");
        out.Commit();
      } else {
        WriteFileSafely(file, "new");
      }
    }
    EXPECT_EQ(ReadBytes(file), "new");
    EXPECT_EQ(Inode(file), before);  // written in place, not replaced
    EXPECT_EQ(Attribute(file, c.Attribute), c.Value);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"shared.zel"});
    // Where the attribute can be copied, the file is renamed over as usual.
    WriteFileSafely(file, "again");
    EXPECT_NE(Inode(file), before);
    EXPECT_EQ(Attribute(file, c.Attribute), c.Value);
  }
}

// What a child process reports back, in memory shared with the test.
template <typename T>
T* Shared() {
  void* at = ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : new (at) T{};
}

// A signal that ends the program removes a live temporary once: whether it
// ends the program at once or, held during a write in place, when the hold
// is released.
TEST(TemporaryCleanup, ASignalRemovesATemporaryOnce) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held, then released" : "at once");
    TestFolder dir;
    const std::string temporary = dir / ".cvtest00";
    WriteBytes(temporary, "partial");
    UnlinkWatch* watch = Shared<UnlinkWatch>();
    ASSERT_NE(watch, nullptr);
    std::strncpy(watch->Name, temporary.c_str(), sizeof watch->Name - 1);
    const pid_t saver = ::fork();
    if (saver == 0) {
      ::signal(SIGUSR1, SIG_DFL);
      unlinkWatch = watch;
      int slot = RegisterTemporary(temporary);
      if (slot < 0) ::_exit(3);
      SignalHold hold;
      if (!held) hold.Release();
      ::raise(SIGUSR1);
      if (!held) ::_exit(4);  // the signal should have ended it
      hold.Release();
      ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << status;
    EXPECT_EQ(watch->Removals.load(), 1);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{});
    ::munmap(watch, sizeof *watch);
  }
}

// The handlers are installed once, at a process's first save: a disposition
// the program sets afterwards stays its own through every later save.
TEST(TemporaryCleanup, HandlersAreInstalledOnceAndThenLeftToTheProgram) {
  TestFolder dir;
  const std::string file = dir / "saved.zel";
  const pid_t saver = ::fork();
  if (saver == 0) {
    const auto handlerOf = [](int sig) {
      struct sigaction now {};
      ::sigaction(sig, nullptr, &now);
      return now.sa_handler;
    };
    ::signal(SIGUSR1, SIG_DFL);
    ::signal(SIGUSR2, SIG_DFL);
    WriteFileSafely(file, "first");
    if (handlerOf(SIGUSR1) == SIG_DFL || handlerOf(SIGUSR2) == SIG_DFL) ::_exit(3);  // not installed
    ::signal(SIGUSR1, SIG_DFL);
    ::signal(SIGUSR2, SIG_IGN);
    for (int k = 0; k < 3; ++k) WriteFileSafely(file, "later " + std::to_string(k));
    if (handlerOf(SIGUSR1) != SIG_DFL) ::_exit(4);  // installed again
    if (handlerOf(SIGUSR2) != SIG_IGN) ::_exit(5);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: not installed at the first save; 4, 5: installed again later";
  EXPECT_EQ(ReadBytes(file), "later 2");
}

}  // namespace
}  // namespace corvanta
