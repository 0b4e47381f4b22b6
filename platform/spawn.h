// What every child process of the programs is started and collected with: descriptors moved out
// of a child's way (platform/descriptor.h owns them), the spawn itself (posix_spawn, only the
// descriptors given, no signal blocked), reading a pipe without blocking, and reaping. Used by the
// command-file runs and the batch's workers.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor.h"

namespace skyloom {

// `fd` moved to a number above every descriptor a child is given (so that no dup2 in the child
// overwrites one it still has to copy, and every dup2 makes a copy that outlives exec), closed on
// exec. Invalid when `fd` is, or when it could not be moved (errno says why).
Descriptor High(int fd);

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
// once when it has ended, otherwise by a thread of its own that waits for it however long it runs
// (where no thread can be started, it is collected when this process ends). Throws nothing.
void Reap(pid_t id);

// How a Drain ended.
enum class DrainEnd {
  kNothingMore,  // all that was there has been read; writers remain, and may write more
  kEnded,        // every writer has closed it and all of it has been read
  kFailed,       // a read failed (errno says why): nothing more can be read from it
};

// Reads what the non-blocking `fd` holds now onto `into`, again after a read that a signal
// interrupted, and tells how the reading ended.
DrainEnd Drain(int fd, std::string* into);

}  // namespace skyloom
