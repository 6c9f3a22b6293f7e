#pragma once
// A child process for the file tests, with a private mount namespace and a
// tmpfs of its own where a test needs a full disk.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace corvanta::test {

// Exit code of a child that could not get a private mount.
inline constexpr int NoPrivateMount = 77;

// What RunWithPrivateTmpfs saw: Skipped when a private mount is not allowed
// here, else the body's failure text.
struct ChildOutcome {
  bool Skipped = false;
  std::string Failure;  // "" when the body succeeded
};

inline bool EnterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto put = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY);
      if (fd < 0) return false;
      const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      return ok;
    };
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n")) return false;
    if (!put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) return false;
  }
  // Keep every mount made from here on inside this namespace.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs body in a child process after setup, which returns false when what
// the test needs is not allowed here (the outcome is then Skipped). body
// returns "" on success or a description of what went wrong.
inline ChildOutcome RunInChild(const std::function<bool()>& setup,
                               const std::function<std::string()>& body) {
  int pipeFds[2];
  // Not inherited by programs the body starts: the outcome is known when the
  // child ends, even if one of them is left waiting.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {false, "pipe failed"};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return {false, "fork failed"};
  if (pid == 0) {
    ::close(pipeFds[0]);
    if (!setup()) ::_exit(NoPrivateMount);
    std::string failure;
    try {
      failure = body();
    } catch (const std::exception& e) {
      failure = std::string("unexpected exception: ") + e.what();
    }
    const ssize_t written = ::write(pipeFds[1], failure.data(), failure.size());
    (void)written;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string failure;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    failure.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == NoPrivateMount) return {true, ""};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {false, "child ended abnormally, status " + std::to_string(status) + " " + failure};
  return {false, failure};
}

// body in a child process that has its own mount namespace with a tmpfs of
// `size` bytes mounted at `folder`.
inline ChildOutcome RunWithPrivateTmpfs(const std::string& folder, std::size_t size,
                                        const std::function<std::string()>& body) {
  return RunInChild(
      [&] {
        const std::string options = "size=" + std::to_string(size);
        return EnterPrivateMountNamespace() &&
               ::mount("corvanta-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
      },
      body);
}

}  // namespace corvanta::test
