#pragma once
// The name an export's save dialog suggests: the configuration's own name
// with what the export holds added, "ring.zel" giving "ring-run.csv" for
// the run's CSV, so the exports of a configuration sort beside it.

#include <string>
#include <string_view>

namespace corvanta {

// The base name of currentFile without its extension, then `tail` and
// `suffix` ("-run", "csv" -> "ring-run.csv"); without a current file (the
// figure, a new world) "corvanta" stands for it.
std::string ExportFileName(const std::string& currentFile, std::string_view tail, std::string_view suffix);

}  // namespace corvanta
