/*
 * Redraws one terminal line with the share done, the rate and the time left. Update can be called
 * after every step, since it drops calls within 200 ms of the last draw. Finish skips that limit
 * and ends the line; the destructor ends it only where Finish has not.
 */
#include "batch/progress.h"

#include <algorithm>
#include <string>

namespace corvanta::batch {

namespace {

constexpr auto RedrawEvery = std::chrono::milliseconds(200);
constexpr int BarWidth = 30;

// The longest time left the bar spells out.
constexpr long long MaxHoursShown = 999999;

std::string Duration(double seconds) {
  // Written as a negation so that NaN lands here too; nothing too large for long long reaches the
  // cast below.
  if (!(seconds < static_cast<double>(MaxHoursShown) * 3600)) return "> " + std::to_string(MaxHoursShown) + " h";
  const long long whole = static_cast<long long>(seconds);
  char text[48];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  } else {
    // 7384 s gives 7384 / 3600 = 2 and 7384 / 60 % 60 = 123 % 60 = 3: "2 h 03 min".
    std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
  }
  return text;
}

}  // namespace

// A total of 0 switches the bar off, because Draw divides by it.
ProgressBar::ProgressBar(std::FILE* out, std::int64_t total, bool enabled)
    : out_(out), total_(total), enabled_(enabled && total > 0),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

ProgressBar::~ProgressBar() {
  if (drawn_) std::fputc('\n', out_);
}

void ProgressBar::Update(std::int64_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < RedrawEvery) return;
  lastDraw_ = now;
  Draw(done);
}

void ProgressBar::Finish(std::int64_t done) {
  if (!enabled_) return;
  Draw(done);
  std::fputc('\n', out_);
  drawn_ = false;
}

void ProgressBar::Draw(std::int64_t done) {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  // Wide enough for any count: BarWidth * done does not fit 64 bits for huge runs.
  const auto share = static_cast<__int128>(BarWidth) * std::clamp<std::int64_t>(done, 0, total_) / total_;
  const int filled = static_cast<int>(share);
  // 500 of 1000 steps give 30 * 500 / 1000 = 15 '#', then 15 '.'.
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(BarWidth, '.');
  const std::string left = rate > 0 ? Duration(static_cast<double>(total_ - done) / rate) : "?";
  // The closing escape sequence clears what a longer earlier line left behind.
  std::fprintf(out_, "\r[%s] %lld/%lld steps  %.0f steps/s  %s left\x1b[K", bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total_), rate, left.c_str());
  std::fflush(out_);
  drawn_ = true;
}

}  // namespace corvanta::batch
