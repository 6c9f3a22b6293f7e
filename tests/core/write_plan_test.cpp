// The safe write's plan over a table of targets: which way each goes and
// why, decided without changing anything.

#include "core/write_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <optional>

#include "support/file_nodes.h"
#include "support/test_folder.h"
#include "support/unprivileged_files.h"

namespace corvanta {
namespace {

using test::TestFolder;
using test::WriteBytes;

// Builds real files, links, pipes and folders in a test folder, asks PlanWrite how it would write
// to them, and compares the way, the reason, the errno and the target with what the row expects.
// The rows of the first table share one folder and run in order, and one of them relies on what
// the row before it left behind. The other tests check the metadata that a rename plan carries,
// and how PlanWithoutTemporary and PlanKeepingOwner turn such a plan into a fallback or a refusal.
constexpr uid_t Nobody = 65534;

// Lets EXPECT_STREQ print a readable name when two ways differ. The switch has no default, so a
// compiler can warn when a new enumerator lacks a case; a value outside the enumerators falls
// through to "?".
const char* WayName(WriteWay way) {
  switch (way) {
    case WriteWay::Rename: return "Rename";
    case WriteWay::InPlace: return "InPlace";
    case WriteWay::Direct: return "Direct";
    case WriteWay::NewDirect: return "NewDirect";
    case WriteWay::Refused: return "Refused";
  }
  return "?";
}

TEST(WritePlan, EveryKindOfTarget) {
  // Giving a file to another user takes root, so the row that needs a foreign owner is skipped for
  // everyone else.
  const bool root = ::geteuid() == 0;
  TestFolder dir;
  auto at = [&](const std::string& name) { return dir / name; };
  auto file = [&](const std::string& name) {
    WriteBytes(at(name), "old");
    return at(name);
  };
  // path where made is true, else the row is skipped.
  auto madeThen = [](bool made, const std::string& path) { return made ? std::optional(path) : std::nullopt; };
  // Set by a row's Make and closed only after the loop, because the /proc/self/fd path resolves
  // only while the descriptor is open.
  int unlinkedFd = -1;  // open, its name removed: reachable through /proc only
  struct Case {
    const char* What;
    // Makes the target; returns the path to plan, or nullopt where the row
    // cannot be made here.
    std::function<std::optional<std::string>()> Make;
    // The first row whose Make returns a path is planned at once, so these expectations describe
    // the state right after Make.
    WriteWay Way;
    WriteReason Why;
    // The errno the plan must report; rows that are not refused expect 0.
    int Error;           // Refused
    std::string Target;  // the file written; "" for the path itself
  };
  // The 5 is the length of "f.zel" and "g.zel": with either name the whole path is PATH_MAX - 1
  // bytes, so a longer name in that folder no longer fits. An empty result makes both rows skip.
  const std::string longFolder = test::FolderAtTheLongestPath((dir / "deep"), 5);
  const Case cases[] = {
      {"a new file", [&] { return at("new.zel"); }, WriteWay::Rename, WriteReason::NewFile, 0, ""},
      {"a regular file", [&] { return file("plain.zel"); }, WriteWay::Rename, WriteReason::ReplacesFile, 0, ""},
      {"a link to a file",
       [&] { file("real.zel"); return madeThen(::symlink("real.zel", at("link.zel").c_str()) == 0, at("link.zel")); },
       WriteWay::Rename, WriteReason::ReplacesFile, 0, at("real.zel")},
      {"a dangling link",
       [&] { return madeThen(::symlink("gone.zel", at("dangling.zel").c_str()) == 0, at("dangling.zel")); },
       WriteWay::Rename, WriteReason::NewFile, 0, at("gone.zel")},
      {"a hard-linked file",
       [&] { file("linked.zel"); return madeThen(::link(at("linked.zel").c_str(), at("other.zel").c_str()) == 0, at("linked.zel")); },
       WriteWay::InPlace, WriteReason::OtherHardLinks, 0, ""},
      {"a device", [] { return std::string("/dev/null"); }, WriteWay::Direct, WriteReason::NotARegularFile, 0, ""},
      {"a pipe", [&] { return madeThen(::mkfifo(at("pipe").c_str(), 0644) == 0, at("pipe")); }, WriteWay::Direct,
       WriteReason::NotARegularFile, 0, ""},
      {"a link to a pipe",
       [&] { ::mkfifo(at("pipe2").c_str(), 0644); return madeThen(::symlink("pipe2", at("to-pipe").c_str()) == 0, at("to-pipe")); },
       WriteWay::Direct, WriteReason::NotARegularFile, 0, ""},
      {"a writable file in a folder the user may not write",
       [&] {
         ::mkdir(at("locked").c_str(), 0755);
         // The file has to be made while the folder is still 0755. After that the file is 0666 and
         // the folder 0555, so the file's bytes can be changed but no name can be added beside it.
         file("locked/shared.zel");
         ::chmod(at("locked/shared.zel").c_str(), 0666);
         ::chmod(at("locked").c_str(), 0555);
         // The folder stays at 0555 on purpose: the next row plans a new file in it and expects
         // EACCES. Moving or removing this row changes that one; the mode is put back after the
         // loop.
         return at("locked/shared.zel");
       },
       WriteWay::InPlace, WriteReason::FolderNotWritable, 0, ""},
      {"a new file in a folder the user may not write", [&] { return at("locked/new.zel"); }, WriteWay::Refused,
       WriteReason::Error, EACCES, ""},
      {"a file with no room for a temporary beside it",
       [&] {
         // Without this check an empty longFolder would turn the path into "/f.zel", in the root
         // folder.
         if (!longFolder.empty()) WriteBytes(longFolder + "/f.zel", "old");
         return madeThen(!longFolder.empty(), longFolder + "/f.zel");
       },
       WriteWay::InPlace, WriteReason::NoRoomForTemporary, 0, ""},
      {"a new file with no room for a temporary beside it",
       [&] { return madeThen(!longFolder.empty(), longFolder + "/g.zel"); }, WriteWay::NewDirect,
       WriteReason::NoRoomForTemporary, 0, ""},
      {"a file of another user",
       [&] {
         // Mode 0666 lets a plain user write the file although it belongs to Nobody. A file that
         // user creates and renames over it would have a different owner, hence the plan to write
         // in place.
         const std::string f = file("theirs.zel");
         ::chmod(f.c_str(), 0666);
         // The && keeps chown from being tried without root; a failed chown skips the row too.
         return madeThen(root && ::chown(f.c_str(), Nobody, Nobody) == 0, f);
       },
       WriteWay::InPlace, WriteReason::OwnerNotKept, 0, ""},
      {"an open file without a name, through /proc",
       [&] {
         // A long name: the link's text is longer than the size /proc gives it.
         const std::string f = file(std::string(120, 'u'));
         // Opened before the unlink, since the open descriptor is what keeps the file alive once
         // its name is gone.
         unlinkedFd = ::open(f.c_str(), O_RDWR);
         ::unlink(f.c_str());
         // The text of this link no longer names an existing file, so the row expects the /proc
         // path itself as the target.
         return madeThen(unlinkedFd >= 0, "/proc/self/fd/" + std::to_string(unlinkedFd));
       },
       WriteWay::InPlace, WriteReason::NotWhereLinksLead, 0, ""},
      {"a read-only file",
       [&] { const std::string f = file("readonly.zel"); ::chmod(f.c_str(), 0444); return f; },
       WriteWay::Refused, WriteReason::Error, EACCES, ""},
      {"a missing folder", [&] { return at("missing/a.zel"); }, WriteWay::Refused, WriteReason::Error, ENOENT, ""},
      {"a folder", [&] { ::mkdir(at("folder").c_str(), 0755); return at("folder"); }, WriteWay::Refused,
       WriteReason::Error, EISDIR, ""},
      {"a name below a file", [&] { file("flat"); return at("flat/a.zel"); }, WriteWay::Refused, WriteReason::Error,
       ENOTDIR, ""},
      {"a loop of links", [&] { return madeThen(::symlink("loop", at("loop").c_str()) == 0, at("loop")); },
       WriteWay::Refused, WriteReason::Error, ELOOP, ""},
      {"an empty name", [] { return std::optional<std::string>(""); }, WriteWay::Refused, WriteReason::Error, ENOENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Make runs with the test's full rights, before the narrower view below, because the chown row
    // needs them.
    const std::optional<std::string> made = c.Make();
    if (!made) continue;
    const std::string& path = *made;
    // Taken after Make, so the nodes a row creates are in both sets and only names added or
    // removed by PlanWrite show up.
    const std::set<std::string> before = dir.Entries();
    WritePlan plan;
    {
      // As root, a plain user's view of the permissions.
      const test::UnprivilegedFileAccess unprivileged;
      // Only the planning happens in this block; the checks and the next row's Make come after
      // unprivileged is destroyed.
      plan = PlanWrite(path);
    }
    EXPECT_STREQ(WayName(plan.Way), WayName(c.Way));
    // Compared as numbers, so a failure prints the enumerator's value rather than its name.
    EXPECT_EQ(static_cast<int>(plan.Why), static_cast<int>(c.Why));
    EXPECT_EQ(plan.Error, c.Error);
    // A refused plan has no file to write, so its target is left unchecked. For links the target
    // is the file they lead to: planning link.zel must give real.zel, as a rename over link.zel
    // would replace the link.
    if (c.Way != WriteWay::Refused) {
      EXPECT_EQ(plan.Target, c.Target.empty() ? path : c.Target);
    }
    EXPECT_EQ(dir.Entries(), before);  // the plan made nothing
  }
  if (unlinkedFd >= 0) ::close(unlinkedFd);
  ::chmod(at("locked").c_str(), 0755);
}

// What a rename over a file hands to the temporary: the owner, the group and
// every permission bit.
TEST(WritePlan, RenameCarriesTheOwnerGroupAndEveryBit) {
  TestFolder dir;
  const std::string file = dir / "tool";
  WriteBytes(file, "old");
  // 07751 is setuid, setgid and sticky (07000) plus rwxr-x--x (0751). A plan that kept only the
  // lower nine bits would report 0751 and fail below.
  ASSERT_EQ(::chmod(file.c_str(), 07751), 0);
  const WritePlan plan = PlanWrite(file);
  ASSERT_EQ(plan.Way, WriteWay::Rename);
  EXPECT_TRUE(plan.Replaces);
  EXPECT_EQ(plan.Mode, 07751u);
  EXPECT_EQ(plan.Owner, ::geteuid());
  EXPECT_EQ(plan.Group, ::getegid());
  EXPECT_FALSE(PlanWrite(dir / "new").Replaces);
}

TEST(WritePlan, WhenNoTemporaryCanBeMade) {
  TestFolder dir;
  WriteBytes(dir / "old.zel", "old");
  // One plan for a file that exists and one for a name that does not; both start as Rename, the
  // way that needs a temporary.
  const WritePlan existing = PlanWrite(dir / "old.zel"), fresh = PlanWrite(dir / "new.zel");
  ASSERT_EQ(existing.Way, WriteWay::Rename);
  ASSERT_EQ(fresh.Way, WriteWay::Rename);
  const struct {
    const char* What;
    // A reference, so existing and fresh must outlive the table.
    const WritePlan& Rename;
    // The errno that making the temporary is taken to have failed with.
    int Err;
    WriteWay Way;
    WriteReason Why;
  } cases[] = {
      {"refused beside a file", existing, EACCES, WriteWay::InPlace, WriteReason::FolderNotWritable},
      {"a read-only file system beside a file", existing, EROFS, WriteWay::InPlace, WriteReason::FolderNotWritable},
      {"too long beside a file", existing, ENAMETOOLONG, WriteWay::InPlace, WriteReason::NoRoomForTemporary},
      {"a full disk beside a file", existing, ENOSPC, WriteWay::Refused, WriteReason::Error},
      {"refused for a new file", fresh, EPERM, WriteWay::Refused, WriteReason::Error},
      {"too long for a new file", fresh, ENAMETOOLONG, WriteWay::NewDirect, WriteReason::NoRoomForTemporary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The same kind of error leads to different plans: EACCES beside an existing file falls back
    // to writing in place, while EPERM for a new file is refused. ENOSPC is refused even though
    // the file exists.
    const WritePlan plan = PlanWithoutTemporary(c.Rename, c.Err);
    EXPECT_STREQ(WayName(plan.Way), WayName(c.Way));
    EXPECT_EQ(static_cast<int>(plan.Why), static_cast<int>(c.Why));
    if (plan.Way == WriteWay::Refused) {
      // The refusal passes on the errno it was given, so ENOSPC comes back as ENOSPC.
      EXPECT_EQ(plan.Error, c.Err);
    } else {
      EXPECT_EQ(plan.Target, c.Rename.Target);
    }
  }
  const WritePlan owner = PlanKeepingOwner(existing);
  EXPECT_EQ(owner.Way, WriteWay::InPlace);
  EXPECT_EQ(owner.Why, WriteReason::OwnerNotKept);
}

}  // namespace
}  // namespace corvanta
