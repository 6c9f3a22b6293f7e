#pragma once
// The exclusive lock (flock) that writers of one file take in turn, waited
// for a short while: a write in place of a file, and the settings file's
// updates (on its sibling lock file).

namespace corvanta {

// How long a writer waits for another's lock before it gives up.
inline constexpr long LockWaitMilliseconds = 2000;

// Takes the lock on the open file fd, retrying every 10 ms for at most
// LockWaitMilliseconds. A file system without locks counts as locked.
// Returns 0, or an errno value, or -1 when another writer kept the lock (the
// caller's failure text is then BeingWrittenText).
int LockExclusively(int fd);

}  // namespace corvanta
