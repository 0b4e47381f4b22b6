// Closing descriptors, and errno values in words.
#include "platform/descriptor.h"

#include <unistd.h>

#include <cstring>

namespace skyloom {

void Descriptor::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool Descriptor::Close() {
  const int fd = std::exchange(fd_, -1);
  return fd < 0 || ::close(fd) == 0;
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace skyloom
