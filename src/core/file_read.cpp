#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/errors.h"
#include "core/file_error.h"

namespace corvanta {
namespace {

// Closes the descriptor on every way out.
class ReadDescriptor {
 public:
  explicit ReadDescriptor(int fd) : fd_(fd) {}
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;
  ~ReadDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool IsOther(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

// The descriptor, or -1 with why in `why` when the file cannot be opened for
// reading (a folder counts as such). RegularOnly looks before it opens, so
// no device is opened and no pipe waited on; the open itself never waits
// there, and what was opened is looked at once more.
int OpenForReading(const std::string& path, FileKinds kinds, OpenResult& why) {
  const bool regularOnly = kinds == FileKinds::RegularOnly;
  struct stat st {};
  if (regularOnly && ::stat(path.c_str(), &st) == 0 && IsOther(st))
    throw IoError(path, NotRegularFileText);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why.Error = errno;
    return -1;
  }
  const int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err != 0 || (regularOnly && IsOther(st))) {
    ::close(fd);
    if (err == 0) throw IoError(path, NotRegularFileText);
    why.Error = err;
    return -1;
  }
  return fd;
}

// Reads up to size bytes; fewer only at the end of the file.
std::size_t ReadUpTo(int fd, const std::string& path, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIoError(path, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

std::optional<FileHead> ReadFileHead(const std::string& path, std::size_t limit) {
  OpenResult why;
  ReadDescriptor fd(OpenForReading(path, FileKinds::RegularOnly, why));
  if (fd.Get() < 0) return std::nullopt;
  FileHead head;
  // A regular file says its size; one that grows while read is cut at limit.
  struct stat st {};
  const std::size_t expected =
      ::fstat(fd.Get(), &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  head.Bytes.resize(std::min(limit, expected) + 1);
  std::size_t done = 0;
  for (;;) {
    done += ReadUpTo(fd.Get(), path, head.Bytes.data() + done, head.Bytes.size() - done);
    if (done < head.Bytes.size() || done > limit) break;
    head.Bytes.resize(std::min(limit + 1, 2 * head.Bytes.size()));
  }
  head.More = done > limit;
  head.Bytes.resize(std::min(done, limit));
  return head;
}

OpenResult ReadFilePrefix(const std::string& path, std::uint8_t* out, std::size_t size,
                          FileKinds kinds) {
  OpenResult why;
  ReadDescriptor fd(OpenForReading(path, kinds, why));
  if (fd.Get() < 0) return why;
  if (ReadUpTo(fd.Get(), path, reinterpret_cast<char*>(out), size) < size)
    throw IoError(path, ReadBeyondEndText);
  return why;
}

}  // namespace corvanta
