#pragma once
// A video of a run's pictures, as the runner's --video and the window's
// File > Export Movie write it: the frames go as raw RGB to an ffmpeg
// process (Debian's ffmpeg package), which encodes them by the file's
// suffix, .mp4 as H.264 and .webm as VP9, both in yuv420p, which every
// player shows. That needs an even width and height: an odd side gets one
// black row or column more. ffmpeg writes a hidden file beside the target,
// which replaces the target only when Finish succeeds; a video abandoned or
// failed leaves no file behind.

#include <QImage>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvanta::picture {

// What went wrong with a video: ffmpeg missing, a suffix that is neither
// .mp4 nor .webm, a target that is no regular file, or ffmpeg's own error.
class VideoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The video kinds, by the target's suffix (any case); nullopt for another.
enum class VideoKind { Mp4, WebM };
std::optional<VideoKind> VideoKindOf(const std::string& path);

// The ffmpeg on PATH, or nullopt.
std::optional<std::string> FindVideoEncoder();

// The size of the video's frames for pictures of width x height: each side
// rounded up to an even number.
int VideoSide(int side);

class VideoFile {
 public:
  // Starts ffmpeg for pictures of width x height, framesPerSecond frames a
  // second. Throws VideoError (ffmpeg missing, a bad suffix or target) or
  // IoError.
  VideoFile(const std::string& path, int width, int height, int framesPerSecond);
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;
  // Abandons a video not finished: ffmpeg is ended and its file removed.
  ~VideoFile();

  // One frame, from the picture's top left corner: what lies beyond the
  // video's size is cut off, what the picture lacks is black. Throws
  // VideoError with ffmpeg's message when ffmpeg has ended.
  void Add(const QImage& picture);
  // Ends the input, waits for ffmpeg and puts the video in place. Throws
  // VideoError with ffmpeg's message when it failed, or IoError.
  void Finish();

  std::int64_t Frames() const { return frames_; }

 private:
  // Ends ffmpeg's input and waits for it; its exit status.
  int Wait();
  // ffmpeg's last message line, for an error.
  std::string EncoderMessage() const;
  // The error's text: what happened, ffmpeg's status and message.
  std::string Failure(const std::string& what, int status) const;

  std::string path_, hidden_;
  int width_, height_;
  int input_ = -1;    // the write end of ffmpeg's standard input
  int messages_ = -1; // an unnamed file holding ffmpeg's standard error
  int pid_ = -1;
  std::int64_t frames_ = 0;
};

}  // namespace corvanta::picture
