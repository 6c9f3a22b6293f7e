#include "core/atomic_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "core/errors.h"
#include "core/exclusive_lock.h"
#include "core/extended_attributes.h"
#include "core/file_error.h"
#include "core/link_target.h"
#include "core/temporary_cleanup.h"

namespace corvanta {
namespace {

constexpr std::size_t FlushAt = 1 << 16;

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
  static_assert(TemporaryNameLength == 9);
  return FolderOf(target) + "/" + name;
}

int OpenRetrying(const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The name under which the process reaches its open descriptor fd.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed file in the folder (O_TMPFILE), open for writing, that can be
// given a name later through DescriptorPath; -1 where the file system (or a
// missing /proc) does not allow it.
int OpenUnnamed(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::stat(DescriptorPath(fd).c_str(), &st) != 0) {
    ::close(fd);
    return -1;
  }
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

// InPlace: the file itself, not truncated, locked against other writers.
int OpenInPlace(const std::string& path, const std::string& target) {
  const int fd = OpenRetrying(target.c_str(), O_WRONLY);
  if (fd < 0) ThrowIoError(path, errno);
  if (const int err = LockExclusively(fd); err != 0) {
    ::close(fd);
    if (err < 0) throw IoError(path, BeingWrittenText);
    ThrowIoError(path, err);
  }
  return fd;
}

// Direct: a pipe, a device or a socket, opened without waiting for a reader.
int OpenDirect(const std::string& path, DeviceWait wait) {
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) ThrowIoError(path, errno);
  if (wait == DeviceWait::AsCommandLineTools) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// NewDirect: a new file made at its own name.
int OpenNew(const std::string& path, const std::string& target) {
  const int fd = OpenRetrying(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) ThrowIoError(path, errno);
  return fd;
}

}  // namespace

GrowingFile::GrowingFile(const std::string& path, DeviceWait wait) : path_(path), wait_(wait), plan_(Open()) {}

WritePlan GrowingFile::Open() {
  WritePlan plan = PlanWrite(path_);
  if (plan.Way == WriteWay::Rename) plan = OpenTemporary(plan);
  switch (plan.Way) {
    case WriteWay::Rename:
      break;  // open already
    case WriteWay::InPlace:
      fd_ = OpenInPlace(path_, plan.Target);
      break;
    case WriteWay::Direct:
      fd_ = OpenDirect(path_, wait_);
      break;
    case WriteWay::NewDirect:
      fd_ = OpenNew(path_, plan.Target);
      break;
    case WriteWay::Refused:
      ThrowIoError(path_, plan.Error);
  }
  return plan;
}

WritePlan GrowingFile::OpenTemporary(const WritePlan& rename) {
  fd_ = OpenUnnamed(FolderOf(rename.Target));
  unnamed_ = fd_ >= 0;
  for (int attempt = 0; !unnamed_; ++attempt) {
    temp_ = TemporaryName(rename.Target);
    tempSlot_ = RegisterTemporary(temp_);
    fd_ = OpenRetrying(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd_ >= 0) break;
    const int err = errno;
    UnregisterTemporary(tempSlot_);
    temp_.clear();
    if (err == EEXIST && attempt < 100) continue;
    return PlanWithoutTemporary(rename, err);
  }
  if (!rename.Replaces) return rename;
  // The owner and group first: a change of them clears the setuid and
  // setgid bits, which the permission bits then set again.
  struct stat made {};
  bool keeps = ::fstat(fd_, &made) == 0;
  if (keeps && (made.st_uid != rename.Owner || made.st_gid != rename.Group))
    keeps = ::fchown(fd_, rename.Owner, rename.Group) == 0;
  if (!keeps) {
    DropTemporary();
    return PlanKeepingOwner(rename);
  }
  if (::fchmod(fd_, rename.Mode) != 0) {
    const int err = errno;
    DropTemporary();
    ThrowIoError(path_, err);
  }
  // After the mode: an access ACL sets the group bits to its mask, which the
  // old file's mode already shows.
  if (!CopyExtendedAttributes(rename.Target, fd_)) {
    DropTemporary();
    return PlanKeepingAttributes(rename);
  }
  return rename;
}

// A write by a user without the power to keep them clears the setuid and
// setgid bits; they are set again once every byte is written. In place, a
// file of another user keeps what the write left.
int GrowingFile::RestoreModeBits() {
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return errno;
  if ((now.st_mode & 07777) == plan_.Mode || ::fchmod(fd_, plan_.Mode) == 0) return 0;
  return plan_.Way == WriteWay::InPlace ? 0 : errno;
}

GrowingFile::~GrowingFile() { Discard(); }

int GrowingFile::NameTheUnnamed() {
  const std::string whole = DescriptorPath(fd_);
  for (int attempt = 0;; ++attempt) {
    temp_ = TemporaryName(plan_.Target);
    tempSlot_ = RegisterTemporary(temp_);  // before it has the name: no instant unregistered
    if (::linkat(AT_FDCWD, whole.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      unnamed_ = false;
      return 0;
    }
    const int err = errno;
    UnregisterTemporary(tempSlot_);
    temp_.clear();
    if (err != EEXIST || attempt >= 100) return err;
  }
}

void GrowingFile::DropTemporary() noexcept {
  if (fd_ >= 0) ::close(fd_);  // an unnamed temporary goes with it
  fd_ = -1;
  unnamed_ = false;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  UnregisterTemporary(tempSlot_);
  temp_.clear();
}

void GrowingFile::Discard() noexcept {
  DropTemporary();
  if (plan_.Way == WriteWay::NewDirect && !finished_) ::unlink(plan_.Target.c_str());
  finished_ = true;
}

void GrowingFile::Reserve(std::size_t size) {
  if (fd_ < 0) ThrowIoError(path_, EBADF);
  if (plan_.Way != WriteWay::InPlace || size == 0) return;
  const int reserved = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    const int err = errno;
    Discard();
    ThrowIoError(path_, err);
  }
}

void GrowingFile::Append(std::string_view bytes) {
  if (fd_ < 0) ThrowIoError(path_, EBADF);
  buffer_.append(bytes);
  if (buffer_.size() >= FlushAt) Flush();
}

void GrowingFile::Flush() {
  if (buffer_.empty()) return;
  int err;
  if (plan_.Way == WriteWay::Direct) {
    const BrokenPipeAsError pipeErrors;
    err = WriteAll(fd_, buffer_, wait_ == DeviceWait::AsCommandLineTools);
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
  const WriteWay way = plan_.Way;
  int err = 0;
  if (way == WriteWay::InPlace && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) err = errno;
  if (err == 0 && plan_.Replaces) err = RestoreModeBits();
  if (err == 0 && way != WriteWay::Direct && ::fsync(fd_) != 0) err = errno;
  if (err == 0 && unnamed_) err = NameTheUnnamed();
  const int closed = CloseReporting(fd_);  // the lock of a write in place goes with it
  if (err == 0) err = closed;
  if (err == 0 && way == WriteWay::Rename && ::rename(temp_.c_str(), plan_.Target.c_str()) != 0) err = errno;
  if (err != 0) {
    Discard();
    ThrowIoError(path_, err);
  }
  finished_ = true;
  UnregisterTemporary(tempSlot_);
  temp_.clear();
  if (way == WriteWay::Rename || way == WriteWay::NewDirect) SyncFolder(FolderOf(plan_.Target));
}

void WriteFileSafely(const std::string& path, std::string_view bytes, DeviceWait wait) {
  // A write in place is finished before a signal from outside ends the
  // program: held from before the open, as the way is known only once the
  // target is open.
  SignalHold finishFirst;
  GrowingFile file(path, wait);
  if (!file.WritesInPlace()) finishFirst.Release();  // a temporary is removed instead; a device may wait long
  file.Reserve(bytes.size());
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
