/*
 * Encodes pictures into a video by piping raw RGB rows to a child ffmpeg and renaming its finished
 * file over the target. The constructor starts the child, Add feeds it frames, and Finish or the
 * destructor ends it through Wait. A pid_ of 0 or more means the child has not been waited for
 * yet; once Wait has set it to -1, Add and Finish throw and the destructor does nothing. Error
 * texts come from the child's standard error, kept in messages_, so that descriptor must stay open
 * until Failure has read it.
 */
#include "picture/video_file.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/link_target.h"

extern char** environ;

namespace corvanta::picture {

namespace {

// Changes ASCII letters only, whatever the locale; the bytes of a UTF-8 name pass through
// untouched.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

const char* const MissingEncoder =
    "Writing a video needs ffmpeg, which is not installed (on Debian: sudo apt install ffmpeg)";

// write(2) of every byte to a pipe, without the process's SIGPIPE when the
// reader has ended: the signal is blocked on this thread for the write and
// taken back if the write raised it. False when the reader has ended.
bool WriteToPipe(int fd, const unsigned char* data, std::size_t size) {
  sigset_t pipeSignal, old, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  sigpending(&pending);
  // A SIGPIPE already pending before the write is not this function's to take, so it is left
  // pending.
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  bool ok = true;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // A pipe may accept only part of the data, so the loop goes on from the first byte not yet
    // written.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  if (!ok && !wasPending) {
    const timespec now{0, 0};
    // The zero timeout makes this a poll that cannot block. It must come before the old mask is
    // restored, or the pending signal would be delivered then.
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

// A name beside path for ffmpeg to write: hidden, unique in this process,
// with path's suffix (ffmpeg takes the container from it).
std::string HiddenName(const std::string& path, const std::string& suffix) {
  // The process id keeps two processes apart, the counter two videos in one process: clip.mp4
  // gives .clip.mp4.part-4711-0.mp4, then .clip.mp4.part-4711-1.mp4.
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "/." + name + ".part-" +
         std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + suffix;
}

}  // namespace

std::optional<VideoKind> VideoKindOf(const std::string& path) {
  const std::string lower = Lower(path);
  if (EndsWith(lower, ".mp4")) return VideoKind::Mp4;
  if (EndsWith(lower, ".webm")) return VideoKind::WebM;
  return std::nullopt;
}

std::optional<std::string> FindVideoEncoder() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // With <= an empty last entry is visited too: for "/usr/bin:" start reaches 9, the size, and the
  // empty folder found there means the current one.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/ffmpeg";
    struct stat st {};
    // A directory can pass the X_OK test as well, hence the check for a regular file.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// 641 becomes 642, 640 stays.
int VideoSide(int side) { return side + (side % 2); }

VideoFile::VideoFile(const std::string& path, int width, int height, int framesPerSecond)
    : path_(path), width_(VideoSide(width)), height_(VideoSide(height)) {
  // The destructor does not run when a constructor throws, so the checks that need no cleaning up
  // come first, and later failures close the descriptors opened so far.
  const auto kind = VideoKindOf(path);
  if (!kind) throw VideoError("A video is a .mp4 or a .webm file, not " + path);
  const auto encoder = FindVideoEncoder();
  if (!encoder) throw VideoError(MissingEncoder);
  std::string target;
  bool exists = false;
  struct stat st {};
  if (const int e = FollowLinks(path, target, exists, st); e != 0)
    throw IoError(path, std::strerror(e));
  if (exists && !S_ISREG(st.st_mode)) throw VideoError("A video is written to a file, and this is none: " + path);
  path_ = target;  // a link stays a link: the file it leads to is replaced
  hidden_ = HiddenName(path_, *kind == VideoKind::Mp4 ? ".mp4" : ".webm");

  std::FILE* messages = std::tmpfile();
  if (messages == nullptr) throw IoError(path, std::strerror(errno));
  // The duplicate keeps the temporary file open after fclose has closed the stream.
  messages_ = ::dup(::fileno(messages));
  std::fclose(messages);
  int pipeEnds[2];
  // Without O_CLOEXEC the child would inherit the write end too, never see the end of its input,
  // and Wait would hang. The dup2 onto descriptor 0 below yields a copy without the flag.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    ::close(messages_);
    throw IoError(path, std::strerror(errno));
  }
  const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
  const std::string rate = std::to_string(framesPerSecond);
  // Raw video has no header: size and rgb24 here must match the bytes Add writes, width_ * height_
  // * 3 a frame, or the frames would shift.
  std::vector<std::string> args = {*encoder, "-nostdin", "-hide_banner", "-loglevel", "error",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", rate, "-i", "pipe:0",
                                   "-an", "-pix_fmt", "yuv420p"};
  if (*kind == VideoKind::Mp4)
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-movflags", "+faststart"});
  else
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good", "-cpu-used", "4",
                             "-row-mt", "1"});
  args.insert(args.end(), {"-n", hidden_});  // -n: never replaces a file of that name
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change until the spawn is done.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messages_, 2);
  // The child starts with the default signal handling and mask, whatever
  // the window or the runner set for themselves.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno.
  const int spawned = posix_spawn(&pid, encoder->c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeEnds[0]);
  if (spawned != 0) {
    ::close(pipeEnds[1]);
    ::close(messages_);
    throw VideoError(std::string("ffmpeg could not be started: ") + std::strerror(spawned));
  }
  pid_ = pid;
  input_ = pipeEnds[1];
}

VideoFile::~VideoFile() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  // Waiting before the unlink ensures that ffmpeg can no longer create the file after its removal.
  Wait();
  ::unlink(hidden_.c_str());
  if (messages_ >= 0) ::close(messages_);
}

void VideoFile::Add(const QImage& picture) {
  if (pid_ < 0) throw VideoError("The video is already finished: " + path_);
  QImage frame(width_, height_, QImage::Format_RGB888);
  frame.fill(Qt::black);
  // An odd side's extra row or column stays black.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < std::min(rgb.height(), height_); ++y)
    std::memcpy(frame.scanLine(y), rgb.constScanLine(y), static_cast<std::size_t>(std::min(rgb.width(), width_)) * 3);
  // Written row by row because QImage pads its rows to 4 bytes: at width 642 a row holds 1926
  // bytes of pixels but takes 1928.
  for (int y = 0; y < height_; ++y) {
    if (!WriteToPipe(input_, frame.constScanLine(y), static_cast<std::size_t>(width_) * 3)) {
      // The exit status is needed for the text, and after the wait ffmpeg's message is complete.
      const int status = Wait();
      ::unlink(hidden_.c_str());
      const std::string failure = Failure("ffmpeg stopped", status);
      ::close(messages_);
      messages_ = -1;
      throw VideoError(failure);
    }
  }
  ++frames_;
}

int VideoFile::Wait() {
  // The input is closed first: ffmpeg reads until its end, so waitpid would otherwise block.
  if (input_ >= 0) {
    ::close(input_);
    input_ = -1;
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A death by signal is reported as shells do: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string VideoFile::Failure(const std::string& what, int status) const {
  // ffmpeg names the hidden file it writes: the message names the target.
  std::string message = EncoderMessage();
  for (std::size_t at; (at = message.find(hidden_)) != std::string::npos;) message.replace(at, hidden_.size(), path_);
  std::string text = what + " (status " + std::to_string(status) + ")";
  if (!message.empty()) text += ": " + message;
  if (message.find(path_) == std::string::npos) text += " (writing " + path_ + ")";
  return text;
}

std::string VideoFile::EncoderMessage() const {
  // The descriptor shares its file offset with ffmpeg's standard error, which has moved it past
  // the text, so reading starts with a seek back.
  std::string text;
  char buffer[4096];
  ::lseek(messages_, 0, SEEK_SET);
  ssize_t n;
  while ((n = ::read(messages_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const std::size_t line = text.rfind('\n');
  return line == std::string::npos ? text : text.substr(line + 1);
}

void VideoFile::Finish() {
  if (pid_ < 0) throw VideoError("The video is already finished: " + path_);
  const int status = Wait();
  // Built even on success, since it has to be read before messages_ is closed.
  const std::string failure = Failure("ffmpeg failed", status);
  ::close(messages_);
  messages_ = -1;
  // A video without frames is refused whatever ffmpeg's status, and that message takes precedence.
  if (status != 0 || frames_ == 0) {
    ::unlink(hidden_.c_str());
    throw VideoError(frames_ == 0 ? "A video needs one frame at least: " + path_ : failure);
  }
  if (::rename(hidden_.c_str(), path_.c_str()) != 0) {
    // Saved because the unlink may overwrite errno.
    const int e = errno;
    ::unlink(hidden_.c_str());
    throw IoError(path_, std::strerror(e));
  }
}

}  // namespace corvanta::picture
