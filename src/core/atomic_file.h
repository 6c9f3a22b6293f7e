#pragma once
// The safe write every output of both programs goes through.
//
// - A regular file, or a name where no file is yet: the bytes go to a
//   temporary file beside it (a short hidden name), which is synced and then
//   renamed over it, so a failure leaves the old file as it was. The
//   temporary takes the old file's permission bits, owner and group first.
// - In place, where a rename would not keep the file what it is: a file with
//   other hard links, one whose owner or group a new file cannot take, one
//   beside which no temporary can be made (a folder the user may not write,
//   a path too long for the temporary's name). The file is opened without
//   truncating, its space reserved where the file system can, the bytes
//   written, the file cut to their length and synced. A failure before the
//   first byte keeps the old content; a later one is reported and never
//   leaves the file shorter than before.
// - A pipe, a device or a socket: written directly, never renamed over, cut
//   or synced. DeviceWait::Never (the window) opens and writes it without
//   waiting: a pipe that no one reads, or a write that would have to wait,
//   fails. DeviceWait::AsCommandLineTools (the runner) waits for the reader
//   to take the bytes, but not for a reader to come.
// - A symbolic link is followed: the file it names is written, the link
//   stays. A file the user may not write is refused with "Access denied".
// - While a temporary file exists, SIGINT, SIGTERM and SIGHUP (where they
//   would end the program) remove it before the program ends as the signal
//   asks; one that comes during a write in place of a whole file ends the
//   program once that write is done.
//
// Every failure throws IoError naming the path ("File not found", "Access
// denied", "Disk full", "I/O error N (...)"), at sync and close too, and
// leaves no temporary file behind.

#include <string>
#include <string_view>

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

  void Append(std::string_view bytes);
  // The rest of the bytes written, then synced, cut or renamed into place.
  void Commit();

 private:
  friend void WriteFileSafely(const std::string&, std::string_view, DeviceWait);
  // Temporary: beside the target, renamed over it. InPlace: the target
  // itself, cut to length. Device: a pipe or device, written as it is.
  // NewDirect: a new target made directly (no temporary name fits beside
  // it), removed again on failure.
  enum class Mode { Temporary, InPlace, Device, NewDirect };

  void Flush();
  void Discard() noexcept;

  std::string path_;    // as given: every message names it
  std::string target_;  // the file the bytes go to, links followed
  std::string temp_;    // Mode::Temporary: the temporary file beside target_
  int tempSlot_ = -1;   // where the signal handler finds temp_
  int fd_ = -1;
  Mode mode_ = Mode::Temporary;
  bool wait_ = false;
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
