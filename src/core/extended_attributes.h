#pragma once
// A file's extended attributes (its POSIX ACLs among them, as
// system.posix_acl_access and system.posix_acl_default), copied to the new
// file that is to replace it, so that a save by rename keeps them.

#include <string>

namespace corvanta {

// Copies every extended attribute of the file `from` (links followed) to the
// open file `to`. Returns false when a required one could not be copied: the
// ACLs, which decide who may read or write the file, and the user.*
// attributes, which decide nothing but hold what the user or the user's
// programs keep with the file (a tag, where it came from, a checksum) and would be
// lost without a word. The other namespaces (security.*, trusted.*) are
// copied where the process may set them. A file system without extended
// attributes has none to copy.
bool CopyExtendedAttributes(const std::string& from, int to);

}  // namespace corvanta
