#include "core/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace corvanta {
namespace {

// A listing or value read whole: the size asked first, then the bytes (a
// size that grew in between reads as a failure).
template <typename Read>
bool ReadWhole(std::string& into, Read read) {
  const ssize_t size = read(nullptr, 0);
  if (size < 0) return false;
  into.assign(static_cast<std::size_t>(size), '\0');
  const ssize_t got = read(into.data(), into.size());
  if (got < 0) return false;
  into.resize(static_cast<std::size_t>(got));
  return true;
}

bool Required(std::string_view name) {
  return name.substr(0, 5) == "user." || name.substr(0, 16) == "system.posix_acl";
}

}  // namespace

bool CopyExtendedAttributes(const std::string& from, int to) {
  std::string names;
  if (!ReadWhole(names, [&](char* b, std::size_t n) { return ::listxattr(from.c_str(), b, n); }))
    return errno == ENOTSUP;  // no extended attributes here
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    std::string value;
    if (!ReadWhole(value, [&](char* b, std::size_t n) { return ::getxattr(from.c_str(), name, b, n); })) {
      if (errno == ENODATA) continue;  // gone since the listing
      if (Required(name)) return false;
      continue;
    }
    if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 && Required(name)) return false;
  }
  return true;
}

}  // namespace corvanta
