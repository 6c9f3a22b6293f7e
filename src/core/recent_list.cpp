/*
 * Turns settings text into key and value lines and back, and changes the file by reading it,
 * editing the lines in memory and writing the whole text again. Both functions that change the
 * file hand a small edit to UpdateSettingsFile, which holds the lock from before the read until
 * after the write, so programs taking turns each build on the other's result. Plain reads take no
 * lock. A failed read comes back as text in SettingsRead, and the update path turns that text into
 * an exception before anything is written.
 */
#include "core/recent_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/atomic_file.h"
#include "core/errors.h"
#include "core/exclusive_lock.h"
#include "core/file_error.h"
#include "core/file_read.h"

namespace corvanta {

namespace {

const std::string kRecentKey = "recent";

// The backslash is doubled as well as the line feed escaped; otherwise a name holding a backslash
// and an n would read back as a line feed.
std::string Escaped(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Goes once from the left and takes a pair whole, so the three characters \\n give a backslash and
// an n, not a line feed. A backslash before any other character, or at the very end, stays as it
// is.
std::string Unescaped(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '\\' || value[i + 1] == 'n')) {
      out += value[++i] == 'n' ? '\n' : '\\';
    } else {
      out += value[i];
    }
  }
  return out;
}

// An exclusive flock on the lock file beside the settings, held while it lives.
class SettingsLock {
 public:
  explicit SettingsLock(const std::string& settingsPath) {
    const std::string path = settingsPath + ".lock";
    // O_NOFOLLOW refuses a symbolic link at this name, and O_NONBLOCK keeps the open from waiting
    // on a pipe, so that the type check below is reached.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd_ < 0) throw IoError(path, IoFailureText(errno));
    struct stat st {};
    // The destructor does not run when a constructor throws, so each failure from here on closes
    // the descriptor itself.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw IoError(path, NotRegularFileText);
    }
    if (const int err = LockExclusively(fd_); err != 0) {
      ::close(fd_);
      if (err < 0) throw IoError(path, BeingWrittenText);
      ThrowIoError(path, err);
    }
  }
  ~SettingsLock() { ::close(fd_); }  // the lock goes with the descriptor
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::vector<std::string> Settings::Values(const std::string& key) const {
  std::vector<std::string> values;
  for (const auto& [k, v] : Lines)
    if (k == key) values.push_back(v);
  return values;
}

void Settings::SetValues(const std::string& key, const std::vector<std::string>& values) {
  const auto first = std::find_if(Lines.begin(), Lines.end(), [&](const auto& l) { return l.first == key; });
  // Nothing of key stands before this index, so it still holds after the erasure: with lines a,
  // recent, recent, b it is 1, and the new lines go between a and b.
  const auto at = static_cast<std::size_t>(first - Lines.begin());
  std::erase_if(Lines, [&](const auto& l) { return l.first == key; });
  std::vector<std::pair<std::string, std::string>> added;
  for (const std::string& v : values) added.emplace_back(key, v);
  Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(std::min(at, Lines.size())), added.begin(),
               added.end());
}

Settings ParseSettings(const std::string& bytes) {
  Settings settings;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    // For a last line without a line feed this goes past the end of the text and ends the loop.
    start = end + 1;
    // The first '=' splits the line, so a value may hold more of them.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;  // not a setting
    const std::string key = line.substr(0, eq);
    if (key.find('\0') != std::string::npos) continue;
    settings.Lines.emplace_back(key, Unescaped(line.substr(eq + 1)));
  }
  return settings;
}

std::string FormatSettings(const Settings& settings) {
  std::string out;
  // Only the value is escaped: a key holding '=' or a line feed would not read back as the same
  // key.
  for (const auto& [key, value] : settings.Lines) out += key + "=" + Escaped(value) + "\n";
  return out;
}

std::vector<std::string> WithRecent(std::vector<std::string> list, const std::string& file,
                                    std::size_t capacity) {
  // Erasing comes before the insertion, so opening a listed file again moves it to the front
  // without pushing another entry out.
  std::erase_if(list, [&](const std::string& f) { return f.empty() || f == file; });
  if (!file.empty()) list.insert(list.begin(), file);
  if (list.size() > capacity) list.resize(capacity);
  return list;
}

SettingsRead ReadSettings(const std::string& path) {
  try {
    const auto head = ReadFileHead(path, SettingsSizeLimit);
    if (head && head->More) return {{}, TooLargeText};
    if (head) return {ParseSettings(head->Bytes), {}};
  } catch (const IoError& e) {
    return {{}, e.Failure()};  // not a regular file, or a failed read
  }
  // Not opened: no file is no settings; one that is there was refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  // errno is still the one open set, since close is called only when open succeeded.
  if (fd >= 0 || errno == ENOENT) return {};
  return {{}, IoFailureText(errno)};
}

Settings ReadSettingsFile(const std::string& path) { return ReadSettings(path).Values; }

std::vector<std::string> RecentFilesOf(const Settings& settings) {
  std::vector<std::string> files;
  for (const std::string& f : settings.Values(kRecentKey))
    if (!f.empty() && std::find(files.begin(), files.end(), f) == files.end() && files.size() < RecentCapacity)
      files.push_back(f);
  return files;
}

std::vector<std::string> ReadRecentFiles(const std::string& settingsPath) {
  return RecentFilesOf(ReadSettingsFile(settingsPath));
}

namespace {

// The settings on disk changed by change, under the lock, merged with what
// is there.
template <typename Change>
void UpdateSettingsFile(const std::string& settingsPath, Change change) {
  const SettingsLock lock(settingsPath);
  SettingsRead read = ReadSettings(settingsPath);
  // Without this stop the empty Values of a failed read would be edited and written over the file.
  if (!read.Unreadable.empty()) throw UnreadableSettingsError(settingsPath, read.Unreadable);
  change(read.Values);
  WriteFileSafely(settingsPath, FormatSettings(read.Values));
}

}  // namespace

void AddRecentFile(const std::string& settingsPath, const std::string& file) {
  if (file.empty()) return;
  UpdateSettingsFile(settingsPath, [&](Settings& settings) {
    settings.SetValues(kRecentKey, WithRecent(RecentFilesOf(settings), file));
  });
}

void WriteSetting(const std::string& settingsPath, const std::string& key, const std::string& value) {
  UpdateSettingsFile(settingsPath, [&](Settings& settings) { settings.SetValues(key, {value}); });
}

}  // namespace corvanta
