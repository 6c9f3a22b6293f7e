#pragma once
// Reading files for the loaders: opened for reading only, without waiting,
// closed before the call returns, never more read than asked for. A file
// that cannot be opened (missing, refused, a folder) is an outcome, not an
// error; a failure while reading throws IoError.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvanta {

// Which files a read takes. RegularOnly (the window, and every file found
// through another file): a pipe, a device or a socket is refused unopened
// with IoError "Not a regular file". Any (a file the runner is named on its
// command line): a pipe or a device is read too, waiting for it as
// command-line tools do.
enum class FileKinds { RegularOnly, Any };

// Whether a file could be opened for reading, and if not, why: the system's
// error number of the failed open (EISDIR for a folder).
struct OpenResult {
  int Error = 0;  // 0: opened
  explicit operator bool() const { return Error == 0; }
};

// The first bytes of a regular file, at most `limit` of them, and whether
// more follow.
struct FileHead {
  std::string Bytes;
  bool More = false;
};

// nullopt when the file cannot be opened; IoError for a file that is not a
// regular one, or a failed read.
std::optional<FileHead> ReadFileHead(const std::string& path, std::size_t limit);

// The first `size` bytes into out[0..size). Returns why when the file
// cannot be opened; throws IoError "Read beyond end of file" when it holds
// fewer bytes (out is then partly written), and "Not a regular file" as
// above. Bytes after the first `size` are not read.
OpenResult ReadFilePrefix(const std::string& path, std::uint8_t* out, std::size_t size,
                          FileKinds kinds = FileKinds::RegularOnly);

}  // namespace corvanta
