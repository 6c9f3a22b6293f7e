#pragma once
// Outputs that would land on one file: two outputs, or an output and the
// input. Names are compared by what they stand for: the file (device and
// inode) where it exists, else the place it would be made at (links
// followed, the folder's real path): core/same_file.h.

#include <string>

#include "batch/options.h"

namespace corvanta::batch {

// The message for the first such pair, or "" when every output has a file
// of its own. Looks, never changes anything.
std::string OutputClash(const RunOptions& options);

}  // namespace corvanta::batch
