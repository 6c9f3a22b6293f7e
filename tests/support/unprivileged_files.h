#pragma once
// While one lives, this thread checks file permissions without the powers
// that let root read, write and search anything (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) and act as any file's owner (CAP_CHOWN, CAP_FOWNER),
// so that a test run as root still meets "Access denied" on a file whose
// mode lets nobody read it, or cannot give a file away. Without those powers
// it changes nothing.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvanta::test {

class UnprivilegedFileAccess {
 public:
  UnprivilegedFileAccess() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_CHOWN) |
                          (1u << CAP_FOWNER);
    reduced[0].effective &= ~mask;
    changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~UnprivilegedFileAccess() {
    if (changed_) ::syscall(SYS_capset, &header_, saved_);
  }
  UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
  UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

}  // namespace corvanta::test
