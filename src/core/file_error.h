#pragma once
// The failure texts of file operations and the IoError that carries them.

#include <string>

namespace corvanta {

inline constexpr const char* ReadBeyondEndText = "Read beyond end of file";
// A file another writer holds locked for a write in place.
inline constexpr const char* BeingWrittenText = "Being written by another program";
// A pipe, a device or a socket where the window wants a file.
inline constexpr const char* NotRegularFileText = "Not a regular file";

// "File not found" (ENOENT), "Access denied" (EACCES, EPERM, EROFS),
// "Disk full" (ENOSPC, EDQUOT), otherwise "I/O error N (description)" with N
// the errno value and the system's description of it.
std::string IoFailureText(int err);

// Throws IoError naming the file and the failure for errno value err.
[[noreturn]] void ThrowIoError(const std::string& fileName, int err);

}  // namespace corvanta
