#pragma once
// What a video file holds, as ffprobe and ffmpeg read it: for the tests of
// the runner's --video and the window's Export Movie.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace corvanta::test {

inline std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0; }

inline std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    ::pclose(p);
  }
  return text;
}

// ffprobe's answer for the first video stream: "frames width height rate codec".
inline std::string ProbeVideo(const std::string& video) {
  const std::string text = CommandOutput(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames,width,height,r_frame_rate,codec_name -of default=noprint_wrappers=1 " +
      ShellQuoted(video));
  std::string frames, width, height, rate, codec;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "nb_read_frames") frames = value;
    if (key == "width") width = value;
    if (key == "height") height = value;
    if (key == "r_frame_rate") rate = value;
    if (key == "codec_name") codec = value;
  }
  return frames + " " + width + " " + height + " " + rate + " " + codec;
}

// The decoded frames as rgb24, width * height * 3 bytes each.
inline std::vector<std::string> DecodedFrames(const std::string& video, int width, int height) {
  const std::string bytes =
      CommandOutput("ffmpeg -v error -i " + ShellQuoted(video) + " -f rawvideo -pix_fmt rgb24 -");
  const std::size_t size = static_cast<std::size_t>(width) * height * 3;
  std::vector<std::string> frames;
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) frames.push_back(bytes.substr(at, size));
  return frames;
}

// The green of a decoded frame's pixel.
inline int GreenAt(const std::string& frame, int width, int x, int y) {
  return static_cast<unsigned char>(frame[(static_cast<std::size_t>(y) * width + x) * 3 + 1]);
}

}  // namespace corvanta::test
