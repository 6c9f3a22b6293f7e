/*
 * Builds the suggested name by string work alone, cutting the directory first so that a dot in a
 * folder name never passes for the extension.
 */
#include "core/export_name.h"

#include "core/figures.h"

namespace corvanta {

std::string ExportFileName(const std::string& currentFile, std::string_view tail, std::string_view suffix) {
  std::string stem = "corvanta";
  if (NamesAFile(currentFile)) {
    const std::size_t slash = currentFile.find_last_of('/');
    std::string base = slash == std::string::npos ? currentFile : currentFile.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    // Only the last extension goes ("a.b.zel" gives "a.b"); a sole leading dot, as in ".zel",
    // stays.
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    // A path ending in a slash leaves base empty and keeps the default stem.
    if (!base.empty()) stem = base;
  }
  return stem + std::string(tail) + "." + std::string(suffix);
}

}  // namespace corvanta
