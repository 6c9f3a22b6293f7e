#pragma once
// The failure texts of file operations and the IoError that carries them.

#include <string>

namespace corvanta {

inline constexpr const char* ReadBeyondEndText = "Read beyond end of file";

// "File not found" (ENOENT), "Access denied" (EACCES, EPERM, EROFS),
// "Disk full" (ENOSPC, EDQUOT), otherwise "I/O error N" with N the errno value.
std::string IoFailureText(int err);

// Throws IoError naming the file and the failure for errno value err.
[[noreturn]] void ThrowIoError(const std::string& fileName, int err);

}  // namespace corvanta
