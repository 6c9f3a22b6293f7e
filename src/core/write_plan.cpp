#include "core/write_plan.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "core/link_target.h"

namespace corvanta {
namespace {

WritePlan Refused(int err) {
  WritePlan plan;
  plan.Way = WriteWay::Refused;
  plan.Why = WriteReason::Error;
  plan.Error = err;
  return plan;
}

// A plan for target, the given way, keeping nothing of an old file.
WritePlan MakePlan(WriteWay way, WriteReason why, const std::string& target) {
  WritePlan plan;
  plan.Way = way;
  plan.Why = why;
  plan.Target = target;
  return plan;
}

// The plan with its way (and the reason) switched: the same target, keeping
// what it kept.
WritePlan SwitchWay(const WritePlan& plan, WriteWay way, WriteReason why) {
  WritePlan other = plan;
  other.Way = way;
  other.Why = why;
  return other;
}

// Only these errors let an existing file be written in place; another, such as ENOENT for a
// missing folder, ends in Refused.
bool IsRefusal(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Whether this thread may give a file any owner and group (CAP_CHOWN).
bool MayChangeAnyOwner() {
  // Pid 0 means the calling thread. Version 3 fills two 32-bit blocks, so the array needs both
  // elements; CAP_CHOWN is in the first.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2]{};
  if (::syscall(SYS_capget, &header, caps) != 0) return false;
  return (caps[0].effective & (1u << CAP_CHOWN)) != 0;
}

bool InMyGroups(gid_t gid) {
  // getgroups need not list the effective group, so it is compared first.
  if (gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // If the list has grown since it was counted, this call fails and the answer is no, which leads
  // to writing in place.
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Whether a new file in the folder could take the old file's owner and group.
bool OwnerCanBeKept(const struct stat& old, const std::string& folder) {
  struct stat there {};
  // A setgid folder gives its own group to new files, in place of the process's.
  const bool inheritsGroup = ::stat(folder.c_str(), &there) == 0 && (there.st_mode & S_ISGID) != 0;
  const gid_t newGroup = inheritsGroup ? there.st_gid : ::getegid();
  if (old.st_uid == ::geteuid() && old.st_gid == newGroup) return true;
  if (MayChangeAnyOwner()) return true;
  // Without CAP_CHOWN an owner may change only the group, and only to one of their own.
  return old.st_uid == ::geteuid() && InMyGroups(old.st_gid);
}

}  // namespace

WritePlan PlanWrite(const std::string& path) {
  if (path.empty()) return Refused(ENOENT);
  // What the name stands for, through every link (those of /proc too).
  struct stat seen {};
  const bool named = ::stat(path.c_str(), &seen) == 0;
  if (!named && errno != ENOENT) return Refused(errno);
  if (named && S_ISDIR(seen.st_mode)) return Refused(EISDIR);
  if (named && !S_ISREG(seen.st_mode)) return MakePlan(WriteWay::Direct, WriteReason::NotARegularFile, path);

  std::string target;
  bool exists = false;
  struct stat old {};
  if (const int err = FollowLinks(path, target, exists, old); err != 0) return Refused(err);

  WritePlan rename = MakePlan(WriteWay::Rename, named ? WriteReason::ReplacesFile : WriteReason::NewFile, target);
  if (named) {
    rename.Replaces = true;
    rename.Owner = seen.st_uid;
    rename.Group = seen.st_gid;
    rename.Mode = seen.st_mode & 07777;
    // A link whose text names no place in the file system (a descriptor of
    // /proc): the file is written where it is.
    if (!exists || old.st_dev != seen.st_dev || old.st_ino != seen.st_ino) {
      if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return Refused(errno);
      WritePlan there = SwitchWay(rename, WriteWay::InPlace, WriteReason::NotWhereLinksLead);
      there.Target = path;
      return there;
    }
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Refused(errno);
    if (seen.st_nlink > 1) return SwitchWay(rename, WriteWay::InPlace, WriteReason::OtherHardLinks);
  }
  const std::string folder = FolderOf(target);
  if (folder.size() + 1 + TemporaryNameLength >= PATH_MAX) return PlanWithoutTemporary(rename, ENAMETOOLONG);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return PlanWithoutTemporary(rename, errno);
  if (named && !OwnerCanBeKept(seen, folder)) return PlanKeepingOwner(rename);
  return rename;
}

WritePlan PlanWithoutTemporary(const WritePlan& rename, int err) {
  const bool noRoom = err == ENAMETOOLONG;
  if (!noRoom && !IsRefusal(err)) return Refused(err);
  if (rename.Replaces)
    return SwitchWay(rename, WriteWay::InPlace,
                   noRoom ? WriteReason::NoRoomForTemporary : WriteReason::FolderNotWritable);
  if (noRoom) return SwitchWay(rename, WriteWay::NewDirect, WriteReason::NoRoomForTemporary);
  return Refused(err);
}

WritePlan PlanKeepingOwner(const WritePlan& rename) {
  return SwitchWay(rename, WriteWay::InPlace, WriteReason::OwnerNotKept);
}

WritePlan PlanKeepingAttributes(const WritePlan& rename) {
  return SwitchWay(rename, WriteWay::InPlace, WriteReason::AttributesNotKept);
}

}  // namespace corvanta
