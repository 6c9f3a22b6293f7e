/*
 * Maps errno values to short failure texts and throws them with the file's name.
 */
#include "core/file_error.h"

#include <cerrno>
#include <cstring>

#include "core/errors.h"

namespace corvanta {

std::string IoFailureText(int err) {
  switch (err) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(err) + " (" + std::strerror(err) + ")";
  }
}

// Takes err as an argument because building the strings could itself change errno.
void ThrowIoError(const std::string& fileName, int err) {
  throw IoError(fileName, IoFailureText(err));
}

}  // namespace corvanta
