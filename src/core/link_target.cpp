/*
 * Splits paths and resolves symbolic links one hop at a time, using lstat so that each link is
 * seen itself. A name that leads nowhere is a success with exists false, and target then holds the
 * missing name.
 */
#include "core/link_target.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace corvanta {

namespace {
constexpr int MaxLinkHops = 40;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int FollowLinks(const std::string& path, std::string& target, bool& exists, struct stat& st) {
  target = path;
  for (int hop = 0;; ++hop) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      exists = false;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return 0;
    }
    if (hop == MaxLinkHops) return ELOOP;
    // The size a link reports is a hint (those of /proc say 64): the text is
    // read again into more room until it fits.
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n;
    // readlink cuts long text silently, so a completely filled buffer counts as too small; the
    // spare byte lets an exact fit pass.
    while ((n = ::readlink(target.c_str(), buf.data(), buf.size())) >= 0 &&
           static_cast<std::size_t>(n) >= buf.size()) {
      if (buf.size() > PATH_MAX) return ENAMETOOLONG;
      buf.resize(std::max<std::size_t>(2 * buf.size(), PATH_MAX + 1));
    }
    if (n < 0) return errno;
    std::string link(buf.data(), static_cast<std::size_t>(n));
    // A relative link counts from the link's own folder: /a/b pointing to c leads to /a/c.
    if (!link.empty() && link[0] == '/')
      target = link;
    else
      target = FolderOf(target) + "/" + link;
  }
}

}  // namespace corvanta
