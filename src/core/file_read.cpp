#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The descriptor, or -1 with why in `why` when the file cannot be opened
// for reading (a folder counts as such).
int OpenForReading(const std::string& path, OpenResult& why) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why.Error = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    why.Error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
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

std::optional<std::string> ReadWholeFile(const std::string& path) {
  OpenResult why;
  ReadDescriptor fd(OpenForReading(path, why));
  if (fd.Get() < 0) return std::nullopt;
  std::string content;
  constexpr std::size_t Chunk = 65536;
  for (;;) {
    const std::size_t old = content.size();
    content.resize(old + Chunk);
    const std::size_t n = ReadUpTo(fd.Get(), path, content.data() + old, Chunk);
    content.resize(old + n);
    if (n < Chunk) break;
  }
  return content;
}

OpenResult ReadFilePrefix(const std::string& path, std::uint8_t* out, std::size_t size) {
  OpenResult why;
  ReadDescriptor fd(OpenForReading(path, why));
  if (fd.Get() < 0) return why;
  if (ReadUpTo(fd.Get(), path, reinterpret_cast<char*>(out), size) < size)
    throw IoError(path, ReadBeyondEndText);
  return why;
}

}  // namespace corvanta
