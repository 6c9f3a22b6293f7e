/*
 * Locates, reads and writes the small file that names a configuration. Reading assigns
 * StartFileName only after the name has passed its checks, so a failure leaves the old one in
 * place.
 */
#include "core/start_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "core/file_read.h"

namespace corvanta {
namespace {

constexpr char EndOfText = 26;

// The home folder: $HOME, or the user's entry in the password database.
std::string HomeFolder(const char* home) {
  // An empty HOME counts as not set.
  if (home != nullptr && *home != '\0') return home;
  if (const struct passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

}  // namespace

std::string DefaultStartFilePath(const char* xdgConfigHome, const char* home) {
  const std::string config = xdgConfigHome != nullptr && xdgConfigHome[0] == '/'
                                 ? std::string(xdgConfigHome)
                                 : HomeFolder(home) + "/.config";
  return config + "/corvanta/Start.048";
}

std::string StartFileNameOf(const std::string& content) {
  // "a.048\r\nmore" gives "a.048"; with neither byte present, find_first_of returns npos and
  // substr takes everything.
  std::string name = content.substr(0, content.find_first_of(std::string{'\r', EndOfText}));
  if (name.find_first_not_of(" \t\n\v\f") == std::string::npos) name.clear();
  return name;
}

bool ReadStartFile(WorldState& w, const std::string& path) {
  const std::optional<FileHead> head = ReadFileHead(path, PATH_MAX);
  if (!head) return false;
  std::string name = StartFileNameOf(head->Bytes);
  // PATH_MAX counts the terminating null, so a name may have at most PATH_MAX - 1 bytes.
  if (name.size() >= PATH_MAX) ThrowIoError(path, ENAMETOOLONG);
  w.StartFileName = std::move(name);
  return true;
}

void WriteStartFile(const WorldState& w, const std::string& path) {
  WriteFileSafely(path, w.StartFileName);
}

void MakeStartConfiguration(WorldState& w, const std::string& path) {
  // Set first, because WriteStartFile takes the name from StartFileName.
  w.StartFileName = w.CurrentFile;
  WriteStartFile(w, path);
}

void CreateEmptyStartFile(const std::string& path) {
  // A bare file name or one directly under the root has no folder to create.
  if (const auto last = path.rfind('/'); last != std::string::npos && last > 0)
    CreateFolders(path.substr(0, last));
  WriteFileSafely(path, {});
}

}  // namespace corvanta
