#pragma once
// What the file tests make and look at inside a private tmpfs: device
// nodes, a full disk, the kind of a node and the names in a folder.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <set>
#include <string>

namespace corvanta::test {

// What is at path, links not followed: 'f' file, 'c' character device,
// 'p' pipe, 'l' link, 'd' folder, '-' nothing.
inline char NodeKind(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return '-';
  if (S_ISREG(st.st_mode)) return 'f';
  if (S_ISCHR(st.st_mode)) return 'c';
  if (S_ISFIFO(st.st_mode)) return 'p';
  if (S_ISLNK(st.st_mode)) return 'l';
  if (S_ISDIR(st.st_mode)) return 'd';
  return '?';
}

// The names in a folder.
inline std::set<std::string> EntriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Fills the file system that holds path until it is full.
inline bool FillFileSystem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const int err = errno;
  ::close(fd);
  return err == ENOSPC;
}

// The memory device of the given minor number (3 null, 7 full) at path, in
// a private tmpfs: a node of its own where that is allowed, else the
// machine's device bound over a file there.
inline bool MakeMemoryDevice(const std::string& path, unsigned minor) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    ::unlink(path.c_str());
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  ::close(fd);
  const std::string device = minor == 7 ? "/dev/full" : "/dev/null";
  return ::mount(device.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// Folders made below `folder` until a name of nameLength bytes in the last
// one ends at the longest path a call takes (PATH_MAX - 1 bytes): no
// temporary's name fits beside it. Returns the last folder, or "" when one
// could not be made.
inline std::string FolderAtTheLongestPath(std::string folder, std::size_t nameLength) {
  for (std::size_t room = PATH_MAX - 1 - (1 + nameLength) - folder.size(); room > 0;) {
    const std::size_t length = room - 1 > 250 ? (room - 1 - 250 < 2 ? 200 : 250) : room - 1;
    folder += "/" + std::string(length, 'd');
    room -= length + 1;
    if (::mkdir(folder.c_str(), 0755) != 0) return "";
  }
  return folder;
}

}  // namespace corvanta::test
