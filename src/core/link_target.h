#pragma once
// Where a name leads: the folder part of a path, and the file its symbolic
// links end at.

#include <sys/stat.h>

#include <string>

namespace corvanta {

// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

// Follows symbolic links from path to the name of the file they end at
// (target). exists says whether that file exists, and st holds its status
// (lstat). Returns 0, or an errno value (ELOOP after 40 links).
int FollowLinks(const std::string& path, std::string& target, bool& exists, struct stat& st);

}  // namespace corvanta
