#pragma once
// A file's extended attributes (its POSIX ACLs among them, as
// system.posix_acl_access and system.posix_acl_default), copied to the new
// file that is to replace it, so that a save by rename keeps them.

#include <string>

namespace corvanta {

// Copies every extended attribute of the file `from` (links followed) to the
// open file `to`. Returns false when one that decides who may read or write
// the file (user.*, the ACLs) could not be copied; the other namespaces
// (security.*, trusted.*) are copied where the process may set them. A
// file system without extended attributes has none to copy.
bool CopyExtendedAttributes(const std::string& from, int to);

}  // namespace corvanta
