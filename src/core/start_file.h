#pragma once
// The start file: plain text naming the configuration opened at start-up,
// written without a line end. The window decides where it lives.

#include <string>

#include "core/world_state.h"

namespace corvanta {

// Where the start file lives: corvanta/Start.048 in the configuration folder
// of the freedesktop base directories, $XDG_CONFIG_HOME when that is an
// absolute path, else $HOME/.config. The bytes of both are used as they are.
// Either may be null (not set).
std::string DefaultStartFilePath(const char* xdgConfigHome, const char* home);

// The name a start file's content holds: the text up to the first CR (13),
// the first byte 26 or the end, whichever comes first. A LF stays part of
// the name; a content that names nothing (empty, or only blanks and line
// ends) gives "".
std::string StartFileNameOf(const std::string& content);

// false: the file is missing or cannot be opened (StartFileName unchanged).
// true: StartFileName holds the name it contains. Reads no more than the
// longest path the system allows: a longer name throws IoError (ENAMETOOLONG),
// as do a start file that is not a regular file and a failed read.
bool ReadStartFile(WorldState& w, const std::string& path);

// Writes StartFileName, without a line end, by the safe write.
void WriteStartFile(const WorldState& w, const std::string& path);

// StartFileName becomes CurrentFile, and the start file names it.
void MakeStartConfiguration(WorldState& w, const std::string& path);

// Creates the folders leading to path when missing, then an empty file.
void CreateEmptyStartFile(const std::string& path);

}  // namespace corvanta
