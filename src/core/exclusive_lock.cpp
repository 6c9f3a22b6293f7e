/*
 * Takes an flock by polling without blocking, so that a lock held elsewhere costs a bounded wait.
 */
#include "core/exclusive_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <ctime>

namespace corvanta {

namespace {
constexpr long LockRetryMilliseconds = 10;
}  // namespace

int LockExclusively(int fd) {
  for (long waited = 0;; waited += LockRetryMilliseconds) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return 0;
    if (errno != EWOULDBLOCK) return errno;
    // Tested after the attempt, so a final try is still made once 2000 ms of pauses are counted.
    if (waited >= LockWaitMilliseconds) return -1;
    const struct timespec pause {0, LockRetryMilliseconds * 1000000L};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace corvanta
