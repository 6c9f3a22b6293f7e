#pragma once
// Runs a program with its arguments as they are (no shell between), standard
// input empty, and captures its exit code, standard output and error.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_folder.h"

extern char** environ;

namespace corvanta::test {

struct ProgramResult {
  int Code = -1;  // the exit code; -1 when the program did not exit by itself
  std::string Out, Err;
};

// `scratch` is a folder for the captured output while the program runs.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const TestFolder& scratch) {
  const std::string out = scratch / ".stdout", err = scratch / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  // A program that hangs (a lost wake-up between its threads, say) is
  // stopped after a minute, and the test fails saying so.
  int status = 0;
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) throw std::runtime_error("cannot wait for " + program);
    if (std::chrono::steady_clock::now() > due) {
      ::kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      throw std::runtime_error(program + " did not finish within 60 s: stopped");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(2 * pause, std::chrono::microseconds(5000));
  }
  ProgramResult r;
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadBytes(out);
  r.Err = ReadBytes(err);
  ::unlink(out.c_str());
  ::unlink(err.c_str());
  return r;
}

}  // namespace corvanta::test
