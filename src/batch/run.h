#pragma once
// One run of the batch runner: read the configuration, advance it, write the
// outputs. Returns the process exit code.

#include <cstdio>
#include <string>

#include "batch/options.h"

namespace corvanta::batch {

inline constexpr int ExitDone = 0;
inline constexpr int ExitWriteFailed = 1;
inline constexpr int ExitBadUsageOrInput = 2;
inline constexpr int ExitArithmeticError = 3;

// Messages (one line each, starting "corvanta-run: ") go to err, the listing
// to out. The progress bar is drawn on err when showProgress is set.
int RunBatch(const RunOptions& options, std::FILE* out, std::FILE* err, bool showProgress);

// The text on standard output, written whole; false, with the message said
// on err, when it cannot be (a full disk, a closed pipe).
bool WriteStandardOutput(const std::string& text, std::FILE* err);

}  // namespace corvanta::batch
