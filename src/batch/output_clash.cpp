#include "batch/output_clash.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/link_target.h"

namespace corvanta::batch {
namespace {

// What a name stands for.
struct Place {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Where;  // a name that does not exist yet: where it would be made

  bool operator==(const Place& other) const {
    if (Exists != other.Exists) return false;
    return Exists ? Device == other.Device && Inode == other.Inode : Where == other.Where;
  }
};

Place PlaceOf(const std::string& path) {
  Place place;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    place.Exists = true;
    place.Device = st.st_dev;
    place.Inode = st.st_ino;
    return place;
  }
  std::string target;
  bool exists = false;
  if (FollowLinks(path, target, exists, st) != 0) target = path;
  const std::string folder = FolderOf(target);
  const auto slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char* real = ::realpath(folder.c_str(), nullptr);
  place.Where = real != nullptr ? std::string(real) + "/" + name : target;
  std::free(real);
  return place;
}

struct Named {
  std::string Option;  // "--csv", or "the input"
  std::string Path;
  Place Stands;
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
  const Place input = PlaceOf(o.Input);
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
