/*
 * Writes and recognises frame names: %06lld pads to six digits but never cuts, so IsFrameName
 * takes six digits or more.
 */
#include "batch/frame_names.h"

#include <cstdio>

namespace corvanta::batch {

std::string FrameName(const std::string& folder, std::int64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(number));
  return folder + "/" + name;
}

bool IsFrameName(const std::string& name) {
  const std::string prefix = "frame-", suffix = ".png";
  // The length test comes first: for a name shorter than the suffix the subtraction would wrap and
  // compare would throw.
  if (name.size() < prefix.size() + 6 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace corvanta::batch
