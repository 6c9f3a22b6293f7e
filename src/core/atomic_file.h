#pragma once
// The safe write every output of both programs goes through. Which way a
// write goes is the plan's (write_plan.h); here each way is carried out.
//
// - Rename: the bytes go to a temporary file beside the target that takes
//   the old file's owner, group and permission bits (setuid, setgid and
//   sticky too), is synced and then renamed over it, so a failure leaves the
//   old file as it was. Where the file system allows it, the temporary is an
//   unnamed file (O_TMPFILE) while it is written, so that a writer killed
//   even by SIGKILL leaves nothing; only once it is whole and synced is it
//   linked to a short hidden name (".cv" and six letters or digits) and that
//   name renamed over the target. Elsewhere it has that hidden name from the
//   start.
// - InPlace: the file is opened without truncating and locked (flock, no
//   other writer in place at the same time; one that cannot have the lock
//   within two seconds fails with "Being written by another program"), its
//   space reserved where the file system can, the bytes written, the file cut
//   to their length and synced. A failure before the first byte keeps the old
//   content; a later one is reported and never leaves the file shorter than
//   before.
// - Direct (a pipe, a device or a socket): written as it is, never renamed
//   over, cut or synced. DeviceWait::Never (the window) opens and writes it
//   without waiting: a pipe that no one reads, or a write that would have to
//   wait, fails. DeviceWait::AsCommandLineTools (the runner) waits for the
//   reader to take the bytes, but not for a reader to come.
// - A symbolic link is followed: the file it names is written, the link
//   stays. A file the user may not write is refused with "Access denied".
// - While a temporary file exists, a signal that would end the program
//   removes it before the program ends by that signal (temporary_cleanup.h);
//   one that comes during a write in place of a whole file ends the program
//   once that write is done.
//
// Every failure throws IoError naming the path ("File not found", "Access
// denied", "Disk full", "I/O error N (...)"), at sync and close too, and
// leaves no temporary file behind.

#include <string>
#include <string_view>

#include "core/write_plan.h"

namespace corvanta {

enum class DeviceWait { Never, AsCommandLineTools };

void WriteFileSafely(const std::string& path, std::string_view bytes,
                     DeviceWait wait = DeviceWait::Never);

// The same write for a file whose bytes come in parts (the runner's table).
// Opened at once, so a target that cannot be written fails before the
// work; nothing reaches a regular file before Commit unless it is written in
// place. Destroyed without Commit: the temporary file is removed.
class GrowingFile {
 public:
  GrowingFile(const std::string& path, DeviceWait wait);
  ~GrowingFile();
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  // Whether the bytes go into the target itself (a write in place).
  bool WritesInPlace() const { return plan_.Way == WriteWay::InPlace; }
  // In place: room made for `size` bytes where the file system can, before
  // any is written, so a full disk is found before an old byte is overwritten.
  void Reserve(std::size_t size);
  void Append(std::string_view bytes);
  // The rest of the bytes written, then synced, cut or renamed into place.
  void Commit();

 private:
  void Flush();
  // The descriptor closed and the temporary removed.
  void DropTemporary() noexcept;
  // The whole unnamed temporary linked to a hidden name (temp_); 0 or an
  // errno value.
  int NameTheUnnamed();
  // The old file's setuid and setgid bits, cleared by the write, set again;
  // 0 or an errno value.
  int RestoreModeBits();
  // All of it undone: a new file made directly is removed too.
  void Discard() noexcept;

  // Opens the target the plan's way; returns the plan that stands.
  WritePlan Open();
  // Rename: the temporary, with the old file's owner, group and bits; the
  // plan to follow instead where it cannot be made or given them.
  WritePlan OpenTemporary(const WritePlan& rename);

  // Declared before plan_: Open fills them.
  std::string path_;  // as given: every message names it
  DeviceWait wait_;
  int fd_ = -1;
  std::string temp_;  // Rename: the temporary file's hidden name beside the target, once it has one
  bool unnamed_ = false;  // Rename: fd_ is an unnamed temporary, not yet linked
  int tempSlot_ = -1; // where the signal handlers find temp_
  WritePlan plan_;    // the way chosen, set once the target is open
  bool finished_ = false;  // committed or discarded
  std::string buffer_;
  unsigned long long written_ = 0;
};

// All bytes to an open descriptor (standard output), waiting for it as a
// command-line tool does; a reader that has gone is the error EPIPE, not the
// end of the program. Throws IoError naming `name`.
void WriteToDescriptor(int fd, std::string_view bytes, const std::string& name);

// The folder and every missing folder above it (mkdir -p). Throws IoError
// naming the folder; a file in the way is ENOTDIR.
void CreateFolders(const std::string& folder);

}  // namespace corvanta
