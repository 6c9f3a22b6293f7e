#include "core/atomic_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include "core/file_error.h"

namespace corvanta {
namespace {

constexpr int MaxLinkHops = 40;
constexpr std::size_t FlushAt = 1 << 16;

// --- Temporaries and the signals that end the program ---

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files that exist now; the handler removes them. More
// writes at once than slots go unguarded (both programs write one or two
// files at a time).
constexpr int TemporarySlots = 8;
std::atomic<const char*> temporaries[TemporarySlots];
// Writes now holding back the signals that end the program, and the signal
// held back until they are done.
std::atomic<int> signalHolds{0};
std::atomic<int> heldSignal{0};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler reads these");

void RemoveTemporaries() {
  for (auto& slot : temporaries)
    if (const char* name = slot.load()) ::unlink(name);
}

// Removes the temporaries, then ends the program as the signal would have.
// Inside the handler, the signal is delivered as soon as the handler returns.
void EndAsTheSignalAsks(int sig) {
  RemoveTemporaries();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
}

extern "C" void OnEndingSignal(int sig) {
  const int savedErrno = errno;
  RemoveTemporaries();
  heldSignal.store(sig);
  if (signalHolds.load() == 0) EndAsTheSignalAsks(sig);
  errno = savedErrno;
}

// The handler for each of the signals that would end the program now (one
// that is ignored or handled otherwise stays so). Looked at before every
// save, so a disposition set back to the default is caught again.
void InstallSignalCleanup() {
  for (int sig : EndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = OnEndingSignal;
    sigemptyset(&act.sa_mask);
    for (int other : EndingSignals) sigaddset(&act.sa_mask, other);
    act.sa_flags = SA_RESTART;
    ::sigaction(sig, &act, nullptr);
  }
}

// Names a temporary file to the handler; -1 when every slot is taken.
int RegisterTemporary(const std::string& name) {
  InstallSignalCleanup();
  for (int i = 0; i < TemporarySlots; ++i) {
    const char* expected = nullptr;
    if (temporaries[i].compare_exchange_strong(expected, name.c_str())) return i;
  }
  return -1;
}

void UnregisterTemporary(int& slot) {
  if (slot >= 0) temporaries[slot].store(nullptr);
  slot = -1;
}

// While one holds, a signal that would end the program waits until the
// whole-file write is done (or the hold is released).
class SignalHold {
 public:
  SignalHold() {
    InstallSignalCleanup();
    ++signalHolds;
  }
  ~SignalHold() { Release(); }
  void Release() {
    if (released_) return;
    released_ = true;
    if (--signalHolds == 0)
      if (const int sig = heldSignal.load()) EndAsTheSignalAsks(sig);
  }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  bool released_ = false;
};

// While one lives, a write to a pipe whose reader has gone fails with EPIPE
// in this thread instead of ending the program with SIGPIPE.
class BrokenPipeAsError {
 public:
  BrokenPipeAsError() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly_, &saved_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~BrokenPipeAsError() {
    if (!wasPending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const struct timespec now {};
        ::sigtimedwait(&pipeOnly_, nullptr, &now);  // the one our write raised
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;

 private:
  sigset_t pipeOnly_{}, saved_{};
  bool wasPending_ = false;
};

// --- Names ---

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links from path to the name of the file they end at. On
// return exists says whether that file exists, and st holds its status.
// Returns 0, or an errno value.
int ResolveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st) {
  target = path;
  for (int hop = 0;; ++hop) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      exists = false;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return 0;
    }
    if (hop == MaxLinkHops) return ELOOP;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= buf.size()) return ENAMETOOLONG;
    std::string link(buf.data(), static_cast<std::size_t>(n));
    if (!link.empty() && link[0] == '/')
      target = link;
    else
      target = FolderOf(target) + "/" + link;
  }
}

// A short hidden name beside target: ".cv" and six letters or digits, so it
// fits wherever the target's own name does, unless that is shorter still.
std::string TemporaryName(const std::string& target) {
  static std::atomic<std::uint64_t> counter{0};
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::uint64_t x = (static_cast<std::uint64_t>(ts.tv_nsec) << 20) ^
                    static_cast<std::uint64_t>(ts.tv_sec) ^
                    (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".cv";
  for (int i = 0; i < 6; ++i, x /= 36) name += Alphabet[x % 36];
  return FolderOf(target) + "/" + name;
}

// --- Writing ---

int OpenRetrying(const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all bytes; returns 0 or an errno value. A descriptor that is not
// ready waits for it only when `wait` is set.
int WriteAll(int fd, std::string_view bytes, bool wait) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && wait) {
        struct pollfd p {fd, POLLOUT, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) return errno;
        continue;
      }
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A close that fails reports why (EINTR: the descriptor is closed all the same).
int CloseReporting(int& fd) {
  const int err = ::close(fd) != 0 && errno != EINTR ? errno : 0;
  fd = -1;
  return err;
}

// Makes the rename lasting; a folder that cannot be synced is no error.
void SyncFolder(const std::string& folder) {
  const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool IsRefusal(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace

GrowingFile::GrowingFile(const std::string& path, DeviceWait wait)
    : path_(path), wait_(wait == DeviceWait::AsCommandLineTools) {
  if (path.empty()) ThrowIoError(path, ENOENT);
  // What the name stands for, through every link (those of /proc too).
  struct stat seen {};
  const bool named = ::stat(path.c_str(), &seen) == 0;
  if (!named && errno != ENOENT) ThrowIoError(path, errno);
  if (named && S_ISDIR(seen.st_mode)) ThrowIoError(path, EISDIR);
  if (named && !S_ISREG(seen.st_mode)) {
    mode_ = Mode::Device;
    target_ = path;
    fd_ = OpenRetrying(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd_ < 0) ThrowIoError(path, errno);
    if (wait_) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return;
  }

  bool exists = false;
  struct stat old {};
  if (const int err = ResolveTarget(path, target_, exists, old); err != 0) ThrowIoError(path, err);
  // A link whose text names no place in the file system (a descriptor of
  // /proc): the file is written where it is.
  const bool sameFile = exists && old.st_dev == seen.st_dev && old.st_ino == seen.st_ino;
  bool inPlace = named && !sameFile;
  if (inPlace) target_ = path;
  if (named && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) ThrowIoError(path, errno);
  if (named && seen.st_nlink > 1) inPlace = true;

  if (!inPlace) {
    for (int attempt = 0; fd_ < 0; ++attempt) {
      temp_ = TemporaryName(target_);
      tempSlot_ = RegisterTemporary(temp_);
      fd_ = OpenRetrying(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd_ >= 0) break;
      const int err = errno;
      UnregisterTemporary(tempSlot_);
      temp_.clear();
      if (err == EEXIST && attempt < 100) continue;
      if (named && (IsRefusal(err) || err == ENAMETOOLONG)) {
        inPlace = true;  // no temporary beside it: the file itself
        break;
      }
      if (!named && err == ENAMETOOLONG) {
        mode_ = Mode::NewDirect;
        fd_ = OpenRetrying(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd_ < 0) ThrowIoError(path, errno);
        return;
      }
      ThrowIoError(path, err);
    }
  }
  if (!inPlace && named) {
    // The new file takes the old one's owner, group and permission bits;
    // where it cannot, the old file is written in place and keeps them.
    struct stat made {};
    bool keeps = ::fstat(fd_, &made) == 0;
    if (keeps && (made.st_uid != seen.st_uid || made.st_gid != seen.st_gid))
      keeps = ::fchown(fd_, seen.st_uid, seen.st_gid) == 0;
    if (keeps && ::fchmod(fd_, seen.st_mode & 07777) != 0) {
      const int err = errno;
      Discard();
      ThrowIoError(path, err);
    }
    if (!keeps) {
      Discard();
      inPlace = true;
    }
  }
  if (inPlace) {
    mode_ = Mode::InPlace;
    fd_ = OpenRetrying(target_.c_str(), O_WRONLY);
    if (fd_ < 0) ThrowIoError(path, errno);
  }
}

GrowingFile::~GrowingFile() { Discard(); }

void GrowingFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  if (mode_ == Mode::NewDirect && !target_.empty()) {
    ::unlink(target_.c_str());
    target_.clear();
  }
  UnregisterTemporary(tempSlot_);
  temp_.clear();
}

void GrowingFile::Append(std::string_view bytes) {
  if (fd_ < 0) ThrowIoError(path_, EBADF);
  buffer_.append(bytes);
  if (buffer_.size() >= FlushAt) Flush();
}

void GrowingFile::Flush() {
  if (buffer_.empty()) return;
  int err;
  if (mode_ == Mode::Device) {
    const BrokenPipeAsError pipeErrors;
    err = WriteAll(fd_, buffer_, wait_);
  } else {
    err = WriteAll(fd_, buffer_, false);
  }
  if (err != 0) {
    Discard();
    ThrowIoError(path_, err);
  }
  written_ += buffer_.size();
  buffer_.clear();
}

void GrowingFile::Commit() {
  if (fd_ < 0) ThrowIoError(path_, EBADF);
  Flush();
  int err = 0;
  if (mode_ == Mode::InPlace && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) err = errno;
  if (err == 0 && mode_ != Mode::Device && ::fsync(fd_) != 0) err = errno;
  const int closed = CloseReporting(fd_);
  if (err == 0) err = closed;
  if (err == 0 && mode_ == Mode::Temporary && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) {
    Discard();
    ThrowIoError(path_, err);
  }
  UnregisterTemporary(tempSlot_);
  temp_.clear();
  if (mode_ == Mode::Temporary || mode_ == Mode::NewDirect) SyncFolder(FolderOf(target_));
  mode_ = Mode::Temporary;
  target_.clear();
}

void WriteFileSafely(const std::string& path, std::string_view bytes, DeviceWait wait) {
  // A write in place is finished before a signal ends the program; held
  // from before the open, as it is not known before which way it goes.
  SignalHold finishFirst;
  GrowingFile file(path, wait);
  if (file.mode_ != GrowingFile::Mode::InPlace) {
    finishFirst.Release();  // a temporary is removed instead; a device may wait long
  } else {
    // Space first: a full disk is found before any old byte is overwritten.
    const int reserved = ::fallocate(file.fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
    if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) ThrowIoError(path, errno);
  }
  file.Append(bytes);
  file.Commit();
}

void WriteToDescriptor(int fd, std::string_view bytes, const std::string& name) {
  const BrokenPipeAsError pipeErrors;
  if (const int err = WriteAll(fd, bytes, true); err != 0) ThrowIoError(name, err);
}

void CreateFolders(const std::string& folder) {
  const std::string path = folder + "/";
  for (std::size_t pos = 1; pos < path.size(); ++pos) {
    if (path[pos] != '/' || path[pos - 1] == '/') continue;  // a doubled slash
    const std::string step = path.substr(0, pos);
    if (::mkdir(step.c_str(), 0777) == 0) continue;
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(step.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      ThrowIoError(folder, ENOTDIR);
    }
    ThrowIoError(folder, err);
  }
}

}  // namespace corvanta
