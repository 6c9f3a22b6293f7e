#pragma once
// How the safe write reaches a target, decided before anything is opened or
// made, so that the rules stand in one place:
//
// - Rename: a regular file, or a name where no file is yet. The bytes go to
//   a temporary file beside it, which takes the old file's owner, group and
//   permission bits and is then renamed over it.
// - InPlace: an existing regular file that a rename would not keep what it
//   is (other hard links; an owner or group a new file cannot take), or
//   beside which no temporary can be made (a folder the user may not write,
//   a path too long for the temporary's name), or a name that its links do
//   not lead to (a descriptor of /proc). The file itself is written and cut
//   to length, under a lock.
// - Direct: a pipe, a device or a socket, written as it is.
// - NewDirect: a new file where no temporary's name fits beside it, made at
//   its own name (and removed again if the write fails).
// - Refused: Error says why (a folder, a file the user may not write, a
//   missing folder, a loop of links, ...).

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace corvanta {

enum class WriteWay { Rename, InPlace, Direct, NewDirect, Refused };

// Why a plan goes the way it does.
enum class WriteReason {
  NewFile,             // Rename or NewDirect: nothing there yet
  ReplacesFile,        // Rename over a regular file
  OtherHardLinks,      // InPlace
  FolderNotWritable,   // InPlace
  NoRoomForTemporary,  // InPlace, or NewDirect for a new file
  OwnerNotKept,        // InPlace: a new file could not take the owner or group
  AttributesNotKept,   // InPlace: a new file could not take the extended attributes (ACLs)
  NotWhereLinksLead,   // InPlace: a name of /proc that stands for the file
  NotARegularFile,     // Direct
  Error,               // Refused
};

struct WritePlan {
  WriteWay Way = WriteWay::Refused;
  WriteReason Why = WriteReason::Error;
  int Error = 0;       // Refused: the errno value
  std::string Target;  // the file written: links followed where they lead
  // An existing file (Rename or InPlace): what the written file keeps of it.
  bool Replaces = false;
  uid_t Owner = 0;
  gid_t Group = 0;
  mode_t Mode = 0;  // permission bits with setuid, setgid and sticky
};

// The length of the temporary's own name beside the target.
inline constexpr std::size_t TemporaryNameLength = 9;

// The plan for writing to path. Looks, never changes anything.
WritePlan PlanWrite(const std::string& path);

// The plan once a Rename's temporary could not be made (errno err): an
// existing file is written in place where the folder refuses it or the name
// does not fit, a new one is made directly where the name does not fit;
// anything else is refused.
WritePlan PlanWithoutTemporary(const WritePlan& rename, int err);

// The plan once a Rename's temporary could not take the old file's owner or
// group: the file is written in place.
WritePlan PlanKeepingOwner(const WritePlan& rename);

// The plan once a Rename's temporary could not take the old file's extended
// attributes (its ACLs among them): the file is written in place.
WritePlan PlanKeepingAttributes(const WritePlan& rename);

}  // namespace corvanta
