// What every child process of the programs is started and collected with: descriptors owned by one
// object, the spawn itself (posix_spawn, only the descriptors given, no signal blocked), reading a
// pipe without blocking, and reaping. Used by the command-file runs and the batch's workers.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace skyloom {

// A file descriptor owned by one object and closed with it.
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
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// `fd` moved to a number above every descriptor a child is given (so that no dup2 in the child
// overwrites one it still has to copy, and every dup2 makes a copy that outlives exec), closed on
// exec. Invalid when `fd` is, or when it could not be moved (errno says why).
Descriptor High(int fd);

// The system's text for errno value `error`.
std::string Reason(int error);

// A pipe whose two ends are High() descriptors; both invalid, with errno set, when it could not be
// made.
struct Pipe {
  Descriptor read;
  Descriptor write;
};
Pipe MakePipe();

// The null device, open for reading and writing, as a High() descriptor.
Descriptor NullDevice();

// What a child starts with.
struct SpawnRequest {
  std::string program;                 // a path: not looked up in PATH
  std::vector<std::string> arguments;  // from the program's own name (argument 0) on
  // Descriptors of this process, each placed in the child as the number beside it; the child
  // gets no other descriptor.
  std::vector<std::pair<int, int>> descriptors;  // {this process's, the child's}
  bool newSession = false;                       // a session and process group of its own
  std::string workingFolder;                     // empty: this process's
};

// Starts the child with this process's environment and no signal blocked. posix_spawn does not
// copy this process's memory, which for a program of Skyloom's size takes longer than starting
// the child, and it reports a program that could not be run. Returns the child's id, or -1 with
// errno.
pid_t Spawn(const SpawnRequest& request);

// Collects the exit of `id`, a child of this process, so that it does not linger as a zombie: at
// once when it has ended, otherwise by a thread of its own that waits for it however long it runs.
void Reap(pid_t id);

// Reads what the non-blocking `fd` holds now onto `into`; false once its writers have all closed
// it.
bool Drain(int fd, std::string* into);

}  // namespace skyloom
