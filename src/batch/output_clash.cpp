#include "batch/output_clash.h"

#include <optional>
#include <vector>

#include "core/same_file.h"

namespace corvanta::batch {
namespace {

struct Named {
  std::string Option;  // "--csv", or "the input"
  std::string Path;
  FilePlace Stands;
};

}  // namespace

std::string OutputClash(const RunOptions& o) {
  const struct {
    const char* Option;
    const std::optional<std::string>& Path;
  } options[] = {{"--output", o.Output}, {"--csv", o.Csv}, {"--png", o.Png}, {"--frames", o.Frames}};
  std::vector<Named> outputs;
  for (const auto& option : options)
    if (option.Path) outputs.push_back({option.Option, *option.Path, PlaceOf(*option.Path)});
  const FilePlace input = PlaceOf(o.Input);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].Stands == input)
      return outputs[i].Option + " names the input file: " + outputs[i].Path;
    for (std::size_t j = i + 1; j < outputs.size(); ++j)
      if (outputs[i].Stands == outputs[j].Stands)
        return outputs[i].Option + " and " + outputs[j].Option + " name the same file: " + outputs[j].Path;
  }
  return {};
}

}  // namespace corvanta::batch
