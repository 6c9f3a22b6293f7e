#pragma once
// Which file a name stands for, so that two names can be told apart as
// files: the file itself (device and inode, links followed) where it exists,
// else the place it would be made at (links followed, the folder's real
// path). The runner's output clash and the window's export rule both ask
// this.

#include <sys/types.h>

#include <string>

namespace corvanta {

struct FilePlace {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Where;  // a name that does not exist yet: where it would be made

  bool operator==(const FilePlace& other) const {
    if (Exists != other.Exists) return false;
    return Exists ? Device == other.Device && Inode == other.Inode : Where == other.Where;
  }
};

FilePlace PlaceOf(const std::string& path);

// Whether two names lead to one file (or to one place for a new one).
inline bool NamesSameFile(const std::string& a, const std::string& b) { return PlaceOf(a) == PlaceOf(b); }

// Whether something is at the name (a link that leads nowhere counts: a
// write through it would make a file).
bool SomethingAt(const std::string& name);

}  // namespace corvanta
