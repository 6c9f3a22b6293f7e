// The bounded reads refuse what is not a regular file without opening it:
// an open alone wakes a writer waiting at a pipe, rewinds a tape, hangs up
// a modem line.

#include "core/file_read.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

#include "core/errors.h"
#include "core/file_error.h"
#include "support/file_nodes.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"

namespace corvanta {
namespace {

constexpr const char* NoDeviceNodes = "no device nodes here";

TEST(FileRead, ANodeThatIsNoFileIsRefusedUnopened) {
  const struct {
    const char* What;
    std::function<void(const std::string&)> Read;
  } reads[] = {
      {"the head", [](const std::string& p) { ReadFileHead(p, 100); }},
      {"a prefix", [](const std::string& p) {
         std::uint8_t bytes[4];
         ReadFilePrefix(p, bytes, sizeof bytes);
       }},
  };
  const struct {
    const char* What;
    std::function<bool(const std::string&)> Make;
  } nodes[] = {
      {"a pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; }},
      // A node of its own: the machine's device would see other programs' opens.
      {"a device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; }},
  };
  test::TestFolder dir;
  const std::string mount = dir / "mnt";
  ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
  for (const auto& node : nodes) {
    for (const auto& read : reads) {
      SCOPED_TRACE(std::string(node.What) + ", " + read.What);
      const auto outcome = test::RunWithPrivateTmpfs(mount, 1 << 16, [&]() -> std::string {
        const std::string path = mount + "/node";
        if (!node.Make(path)) return std::string(node.What) == "a device" ? NoDeviceNodes : "setup failed";
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || ::inotify_add_watch(watch, path.c_str(), IN_OPEN) < 0) return "no watch";
        std::string failure;
        try {
          read.Read(path);
          failure = "read";
        } catch (const IoError& e) {
          failure = e.Failure();
        }
        if (failure != NotRegularFileText) return "failure '" + failure + "'";
        alignas(inotify_event) char events[4096];
        if (::read(watch, events, sizeof events) > 0) return "the node was opened";
        return "";
      });
      if (outcome.Skipped) GTEST_SKIP() << "a private tmpfs mount is not allowed here";
      if (outcome.Failure == NoDeviceNodes) continue;  // not allowed here: only the pipe is tried
      EXPECT_EQ(outcome.Failure, "");
    }
  }
}

}  // namespace
}  // namespace corvanta
