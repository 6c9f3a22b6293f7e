#pragma once
// The safe write every file of the program goes through.
//
// A regular file (or one that does not exist yet) is written whole to a
// temporary file beside it, which is then renamed over it: a failure leaves
// the old file as it was and no temporary file behind. A symbolic link is
// followed, so the file it names is replaced and the link stays. A target
// that exists and is not a regular file (a device, a pipe) is written
// directly and never renamed over. A regular file that the user may not
// write is refused with "Access denied", as a plain overwrite would be.
// An existing file keeps its permission bits.
//
// Failures throw IoError naming `path` ("File not found" when the folder is
// missing, "Access denied", "Disk full", "I/O error N").

#include <string>
#include <string_view>

namespace corvanta {

void WriteFileSafely(const std::string& path, std::string_view bytes);

}  // namespace corvanta
