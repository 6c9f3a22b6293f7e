#pragma once
// Whether two names lead to one file: links followed, by device and inode
// where both files exist, else by the names made absolute and free of ".",
// ".." and links as far as they exist.

#include <string>

namespace corvanta {

bool NamesSameFile(const std::string& a, const std::string& b);

// Whether something is at the name (a link that leads nowhere counts: a
// write through it would make a file).
bool SomethingAt(const std::string& name);

}  // namespace corvanta
