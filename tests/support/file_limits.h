// Limits that make saving fail for real inside a test: permission bits obeyed even by root, and a
// file-size limit.
#pragma once

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace skyloom::testing {

// While it lives, the calling thread obeys permission bits even when it runs as root: the
// capabilities that override them leave its effective set, and come back at the end.
class PermissionsObeyed {
 public:
  PermissionsObeyed() {
    Capabilities(false);
    saved_ = data_[0];
    data_[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH));
    Capabilities(true);
  }
  ~PermissionsObeyed() {
    data_[0] = saved_;
    Capabilities(true);
  }
  PermissionsObeyed(const PermissionsObeyed&) = delete;
  PermissionsObeyed& operator=(const PermissionsObeyed&) = delete;

 private:
  static __u32 Bit(int capability) { return 1u << capability; }
  // Reads (set = false) or sets the thread's capabilities, in data_.
  void Capabilities(bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    ::syscall(set ? SYS_capset : SYS_capget, &header, data_);
  }

  __user_cap_data_struct data_[_LINUX_CAPABILITY_U32S_3] = {};
  __user_cap_data_struct saved_{};
};

// While it lives, no file of the process may grow beyond `bytes`; a write past it fails with
// "File too large" (SIGXFSZ, which would end the process, is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace skyloom::testing
