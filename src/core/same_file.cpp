/*
 * Gives a path a comparable identity: device and inode if stat succeeds, else the resolved folder
 * plus the last name.
 */
#include "core/same_file.h"

#include <sys/stat.h>

#include <cstdlib>

#include "core/link_target.h"

namespace corvanta {

FilePlace PlaceOf(const std::string& path) {
  FilePlace place;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    place.Exists = true;
    place.Device = st.st_dev;
    place.Inode = st.st_ino;
    return place;
  }
  std::string target;
  bool exists = false;
  // stat fails for a dangling link too, so links are followed by hand; if that fails, the path
  // stands as given.
  if (FollowLinks(path, target, exists, st) != 0) target = path;
  const std::string folder = FolderOf(target);
  const auto slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char* real = ::realpath(folder.c_str(), nullptr);
  // An unresolvable folder leaves the unresolved text to compare.
  place.Where = real != nullptr ? std::string(real) + "/" + name : target;
  std::free(real);
  return place;
}

bool SomethingAt(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace corvanta
