#include "batch/progress.h"

#include <string>

namespace corvanta::batch {

namespace {

constexpr auto RedrawEvery = std::chrono::milliseconds(200);
constexpr int BarWidth = 30;

std::string Duration(double seconds) {
  char text[32];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%d min %02d s", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds) % 60);
  } else {
    std::snprintf(text, sizeof text, "%d h %02d min", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60) % 60);
  }
  return text;
}

}  // namespace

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
  const int filled = static_cast<int>(BarWidth * done / total_);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(BarWidth, '.');
  const std::string left = rate > 0 ? Duration(static_cast<double>(total_ - done) / rate) : "?";
  std::fprintf(out_, "\r[%s] %lld/%lld steps  %.0f steps/s  %s left\x1b[K", bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total_), rate, left.c_str());
  std::fflush(out_);
  drawn_ = true;
}

}  // namespace corvanta::batch
