#include "core/start_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "core/file_read.h"

namespace corvanta {
namespace {

constexpr char EndOfText = 26;

// mkdir -p of the folder that holds path.
void CreateFolderOf(const std::string& path) {
  const auto last = path.rfind('/');
  if (last == std::string::npos || last == 0) return;
  for (std::size_t pos = 1; pos <= last; ++pos) {
    if (path[pos] != '/') continue;
    if (path[pos - 1] == '/') continue;  // a doubled slash
    const std::string folder = path.substr(0, pos);
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) continue;
    ThrowIoError(path, errno);
  }
}

}  // namespace

std::string StartFileNameOf(const std::string& content) {
  return content.substr(0, content.find_first_of(std::string{'\r', EndOfText}));
}

bool ReadStartFile(WorldState& w, const std::string& path) {
  const std::optional<std::string> content = ReadWholeFile(path);
  if (!content) return false;
  w.StartFileName = StartFileNameOf(*content);
  return true;
}

void WriteStartFile(const WorldState& w, const std::string& path) {
  WriteFileSafely(path, w.StartFileName);
}

void MakeStartConfiguration(WorldState& w, const std::string& path) {
  w.StartFileName = w.CurrentFile;
  WriteStartFile(w, path);
}

void CreateEmptyStartFile(const std::string& path) {
  CreateFolderOf(path);
  WriteFileSafely(path, {});
}

}  // namespace corvanta
