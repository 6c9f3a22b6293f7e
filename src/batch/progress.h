#pragma once
// The progress bar on standard error: steps done, steps per second and the
// time left, redrawn in place a few times a second.

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace corvanta::batch {

class ProgressBar {
 public:
  // Draws nothing unless `enabled` (standard error is a terminal and -q was
  // not given).
  ProgressBar(std::FILE* out, std::int64_t total, bool enabled);
  ~ProgressBar();
  void Update(std::int64_t done);
  // Draws the last state and ends the line.
  void Finish(std::int64_t done);

 private:
  void Draw(std::int64_t done);
  std::FILE* out_;
  std::int64_t total_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace corvanta::batch
