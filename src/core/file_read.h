#pragma once
// Reading files for the loaders: opened for reading only, closed before the
// call returns. A file that cannot be opened (missing, refused, a folder) is
// an outcome, not an error; a failure while reading throws IoError.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvanta {

// Whether a file could be opened for reading, and if not, why: the system's
// error number of the failed open (EISDIR for a folder).
struct OpenResult {
  int Error = 0;  // 0: opened
  explicit operator bool() const { return Error == 0; }
};

// The whole content, byte for byte; nullopt when the file cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The first `size` bytes into out[0..size). Returns why when the file
// cannot be opened; throws IoError "Read beyond end of file" when it holds
// fewer bytes (out is then partly written). Bytes after the first `size`
// are not read.
OpenResult ReadFilePrefix(const std::string& path, std::uint8_t* out, std::size_t size);

}  // namespace corvanta
