#pragma once
// The start file: plain text naming the configuration opened at start-up,
// written without a line end. The window decides where it lives.

#include <string>

#include "core/world_state.h"

namespace corvanta {

// The name a start file's content holds: the text up to the first CR (13),
// the first byte 26 or the end, whichever comes first. A LF stays part of
// the name; an empty content names nothing ("").
std::string StartFileNameOf(const std::string& content);

// false: the file is missing or cannot be opened (StartFileName unchanged).
// true: StartFileName holds the name it contains. Throws IoError on a read
// failure.
bool ReadStartFile(WorldState& w, const std::string& path);

// Writes StartFileName, without a line end, by the safe write.
void WriteStartFile(const WorldState& w, const std::string& path);

// StartFileName becomes CurrentFile, and the start file names it.
void MakeStartConfiguration(WorldState& w, const std::string& path);

// Creates the folders leading to path when missing, then an empty file.
void CreateEmptyStartFile(const std::string& path);

}  // namespace corvanta
