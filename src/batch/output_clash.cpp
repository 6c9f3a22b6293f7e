#include "batch/output_clash.h"

#include <optional>
#include <vector>

#include "batch/frame_names.h"
#include "core/same_file.h"

namespace corvanta::batch {
namespace {

struct Named {
  std::string Option;  // "--csv", or "the input"
  std::string Path;
  FilePlace Stands;
};

// Whether path's last name is a frame's and its folder is the frames folder.
bool IsFrameInFolder(const std::string& path, const FilePlace& folder) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!IsFrameName(name)) return false;
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return PlaceOf(parent) == folder;
}

}  // namespace

std::string OutputClash(const RunOptions& o) {
  const struct {
    const char* Option;
    const std::optional<std::string>& Path;
  } options[] = {{"--output", o.Output}, {"--csv", o.Csv}, {"--png", o.Png}, {"--frames", o.Frames},
                 {"--video", o.Video}};
  std::vector<Named> outputs;
  for (const auto& option : options)
    if (option.Path) outputs.push_back({option.Option, *option.Path, PlaceOf(*option.Path)});
  const FilePlace input = PlaceOf(o.Input);
  const std::optional<FilePlace> frames = o.Frames ? std::optional(PlaceOf(*o.Frames)) : std::nullopt;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].Stands == input)
      return outputs[i].Option + " names the input file: " + outputs[i].Path;
    for (std::size_t j = i + 1; j < outputs.size(); ++j)
      if (outputs[i].Stands == outputs[j].Stands)
        return outputs[i].Option + " and " + outputs[j].Option + " name the same file: " + outputs[j].Path;
    // A frame's name in the frames folder: a frame would replace it, or it the frame.
    if (frames && outputs[i].Option != "--frames" && IsFrameInFolder(outputs[i].Path, *frames))
      return outputs[i].Option + " names a frame of --frames: " + outputs[i].Path;
  }
  return {};
}

}  // namespace corvanta::batch
