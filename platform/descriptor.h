// The two things every system call of the platform needs around it: a descriptor owned by one
// object, and the system's words for why a call failed.
//
// A Descriptor owns the number it holds: it closes it when it is reset, given another number or
// destroyed, and a move hands the number on, leaving the source empty (-1). Close() is the one way
// to learn whether closing failed (a delayed write error on some file systems).
#pragma once

#include <string>
#include <utility>

namespace skyloom {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(std::exchange(other.fd_, -1));
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd = -1);
  // Closes it now; false with errno set when the close reports a failure. Empty afterwards either
  // way.
  bool Close();
  // Hands the number to another owner, which closes it from now on; empty afterwards.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// The system's text for errno value `error` ("No space left on device").
std::string Reason(int error);

}  // namespace skyloom
