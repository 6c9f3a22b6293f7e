#pragma once
// The program's settings file (corvanta.conf beside the start file) and the
// list of recent files it holds.
//
// The file is text, one setting a line, "key=value", each line ended by a
// line feed; a value is the rest of its line, its bytes as they are except
// that a backslash is written "\\" and a line feed "\n" (so any file name's
// bytes fit in one line). The recent files are the lines keyed "recent", in
// order, newest first, at most RecentCapacity of them. Lines of any other key
// are kept as they stand, in their order, whenever the list is rewritten:
// another setting takes a key of its own (say "speed=...") and reads its
// lines through ParseSettings like the list does. A line without '=' or with
// an empty key is dropped: a damaged file starts afresh quietly. A file that
// is there but cannot be read (larger than SettingsSizeLimit, not a regular
// file, refused) is never written over, so that none of what it holds is
// lost: a change to it throws UnreadableSettingsError instead.
//
// Reads are bounded and never wait (a pipe or device there is refused
// unopened); a change is written by the safe write under an exclusive lock on
// the sibling file corvanta.conf.lock, merged with what is on disk at that
// moment, so that many programs adding at once lose none of the entries.

#include <cstddef>
#include <string>

#include "core/errors.h"
#include <utility>
#include <vector>

namespace corvanta {

inline constexpr std::size_t RecentCapacity = 8;
// A settings file larger than this is not one of ours.
inline constexpr std::size_t SettingsSizeLimit = 64 * 1024;

struct Settings {
  std::vector<std::pair<std::string, std::string>> Lines;  // key, value, in file order

  // The values of key, in order.
  std::vector<std::string> Values(const std::string& key) const;
  // Every line of key replaced by one line per value, where the first of
  // them stood (or at the end).
  void SetValues(const std::string& key, const std::vector<std::string>& values);
};

// Why a settings file larger than SettingsSizeLimit is not read.
inline constexpr const char* TooLargeText = "File too large";

// A settings file that is there but could not be read; Failure() says why
// (TooLargeText, "Not a regular file", "Access denied").
class UnreadableSettingsError : public IoError {
 public:
  using IoError::IoError;
};

// What reading the settings file found: its settings, or why it could not
// be read (empty when it was read, or when there is no file).
struct SettingsRead {
  Settings Values;
  std::string Unreadable;
};

Settings ParseSettings(const std::string& bytes);
std::string FormatSettings(const Settings& settings);

// file first, an older entry of it dropped, then the rest in order, at most
// capacity entries; empty names dropped.
std::vector<std::string> WithRecent(std::vector<std::string> list, const std::string& file,
                                    std::size_t capacity = RecentCapacity);

// The settings on disk, or why the file that is there cannot be read.
SettingsRead ReadSettings(const std::string& path);
// The settings on disk: empty when the file is missing or cannot be read.
Settings ReadSettingsFile(const std::string& path);

// The recent files of the settings, at most RecentCapacity, newest first,
// each once.
std::vector<std::string> RecentFilesOf(const Settings& settings);

// The recent files on disk, as RecentFilesOf.
std::vector<std::string> ReadRecentFiles(const std::string& settingsPath);

// Puts file first in the list on disk, as WithRecent, under the lock.
// Throws IoError when the lock is not had in time (BeingWrittenText, see
// core/exclusive_lock.h) or when the write fails, and UnreadableSettingsError,
// the file untouched, when the file there cannot be read.
void AddRecentFile(const std::string& settingsPath, const std::string& file);

// Sets the one line of key to value in the file on disk, under the lock, the
// other lines kept. Throws as AddRecentFile.
void WriteSetting(const std::string& settingsPath, const std::string& key, const std::string& value);

}  // namespace corvanta
