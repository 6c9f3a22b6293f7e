#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include "core/file_error.h"

namespace corvanta {
namespace {

constexpr int MaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

// Writes all bytes; returns 0 or an errno value.
int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void WriteDirectly(const std::string& path, const std::string& target, std::string_view bytes) {
  int fd;
  do {
    fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowIoError(path, errno);
  int err = WriteAll(fd, bytes);
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0) ThrowIoError(path, err);
}

std::string TemporaryName(const std::string& target, unsigned attempt) {
  static unsigned counter = 0;
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t salt = static_cast<std::uint64_t>(ts.tv_nsec) ^
                             (static_cast<std::uint64_t>(++counter) << 32) ^ attempt;
  return FolderOf(target) + "/." + BaseOf(target) + "." + std::to_string(::getpid()) + "." +
         std::to_string(salt % 1000000007ull) + ".tmp";
}

void WriteByRename(const std::string& path, const std::string& target, bool exists,
                   const struct stat& old, std::string_view bytes) {
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    ThrowIoError(path, errno);

  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    temp = TemporaryName(target, attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) ThrowIoError(path, errno);
    if (fd < 0 && attempt > 100) ThrowIoError(path, EEXIST);
  }

  int err = 0;
  if (exists) {
    if (::geteuid() == 0) (void)::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  }
  if (err == 0) err = WriteAll(fd, bytes);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    ThrowIoError(path, err);
  }
}

}  // namespace

void WriteFileSafely(const std::string& path, std::string_view bytes) {
  if (path.empty()) ThrowIoError(path, ENOENT);
  std::string target;
  bool exists = false;
  struct stat st {};
  if (const int err = ResolveTarget(path, target, exists, st); err != 0) ThrowIoError(path, err);
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) ThrowIoError(path, EISDIR);
    WriteDirectly(path, target, bytes);
    return;
  }
  WriteByRename(path, target, exists, st, bytes);
}

}  // namespace corvanta
