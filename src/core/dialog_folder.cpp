/*
 * Picks the folder a file dialog starts in by testing candidates in order and taking the first
 * that serves the purpose; a save also needs write and search permission there.
 */
#include "core/dialog_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/figures.h"

namespace corvanta {

namespace {

bool Serves(DialogPurpose purpose, const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
  // With the effective ids and powers, as the write itself would have them.
  return purpose == DialogPurpose::Open ||
         ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

std::string DialogStartFolder(DialogPurpose purpose, const std::string& currentFile,
                              const std::string& examplesFolder, const std::string& homeFolder) {
  if (NamesAFile(currentFile)) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(currentFile, ec);
    // A name that cannot be made absolute, or whose folder does not serve, falls through to the
    // next candidates.
    if (!ec && Serves(purpose, file.parent_path())) return file.parent_path().string();
  }
  for (const std::string& folder : {examplesFolder, homeFolder})
    if (Serves(purpose, folder)) return folder;
  return "";
}

}  // namespace corvanta
