// A child program that this process talks to through its standard input and output: started, fed,
// read, watched to its end and, when need be, ended. The batch's conversion workers run this way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/status.h"
#include "platform/descriptor.h"

namespace skyloom {

// How a child process ended.
struct ChildExit {
  enum class Way { kExited, kKilledBySignal };
  Way way = Way::kExited;
  int number = 0;  // the exit status, or the number of the signal that ended it
};

// One child process, from its start to its end. The child runs in this process's process group
// and working folder, with its environment; its standard input and output are pipes to this
// object, its error output the null device, and it gets no other descriptor.
//
// A child never outlives its object unwatched: destroying the object while the child runs kills
// it (SIGKILL), and its exit is collected either way, so no zombie is left behind.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` (a path, not looked up in PATH) with `arguments` after its own name. Fails,
  // naming the program and the reason, when it could not be run (missing, not executable, no
  // resources); nothing is left running then. Called once per object.
  Status Start(const std::string& program, const std::vector<std::string>& arguments);

  // The child's process id; valid from a successful Start until the object goes.
  pid_t id() const { return id_; }

  // Writes all of `bytes` to the child's standard input, waiting while its pipe is full. Fails
  // when the child no longer reads its input (it has ended or closed it); this process is not
  // ended by SIGPIPE then.
  Status Write(std::string_view bytes);

  // Closes the child's standard input: it reads the end of its input.
  void CloseInput();

  // The descriptor of the child's standard output, for an event loop to watch; it never blocks.
  int outputDescriptor() const { return output_.get(); }

  // Appends what the child has written so far to `into`, without waiting; false once the child's
  // output has ended (it closed it, normally by ending) and all of it has been read, and false
  // too once reading it has failed: nothing more can come from it, and the object closes it.
  bool ReadAvailable(std::string* into);

  // Waits at most `bound` for the child to end; how it ended, or nothing while it still runs.
  // A zero bound only looks. Once known, the end is kept and returned by every later call.
  std::optional<ChildExit> Wait(std::chrono::milliseconds bound);

  // Asks the child to end (SIGTERM): it may clean up first.
  void Terminate();
  // Ends the child at once (SIGKILL).
  void Kill();

 private:
  void Signal(int signalNumber);

  pid_t id_ = -1;
  Descriptor input_;
  Descriptor output_;
  std::optional<ChildExit> exit_;
};

}  // namespace skyloom
