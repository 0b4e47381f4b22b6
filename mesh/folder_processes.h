// What a mesher run needs from the operating system: the lock that gives one run at a time the
// program folder, and a command file started under that lock which can be watched and stopped.
// platform/command_file implements it for the programs; tests may stand in for it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mesh/status.h"

namespace skyloom {

// What is known of a started command file so far.
struct CommandFileState {
  // True once the command file itself has ended.
  bool ended = false;
  // The exit status of each line that has run, in order: 0 success, 127 program not found,
  // 126 program found but not runnable, 128 + n killed by signal n, others the program's own.
  std::vector<int> lineStatuses;
  // The last bytes its programs wrote to their error output (the shell's own messages too).
  std::string errorOutput;
};

// A started command file. Destroying the object leaves it running on its own: it keeps the
// program folder locked until its last process has ended.
class CommandFileRun {
 public:
  virtual ~CommandFileRun() = default;
  // Never blocks.
  virtual CommandFileState Poll() = 0;
  // Ends every process that the command file started and returns once none of them can write
  // anything more or hold the program folder.
  virtual void Stop() = 0;
};

// The program folder, held for one run. Destroying the object gives the folder up, but a command
// file started under it keeps holding the folder until its last process has ended, whatever
// happens to the process that started it (a crash or a kill included).
class FolderLock {
 public:
  virtual ~FolderLock() = default;
  // Starts `commandFile` in the background with the program folder as working folder, without
  // a window. A failure names the file and the reason it could not start.
  virtual Result<std::unique_ptr<CommandFileRun>> StartCommandFile(
      const std::filesystem::path& commandFile) = 0;
};

// One attempt at the lock. Taken: `lock` is set. Held by another run: `lock` is null and
// `status` ok. The lock could not be tried at all: `status` says why.
struct LockAttempt {
  std::unique_ptr<FolderLock> lock;
  Status status = Status::Ok();
};

class FolderProcesses {
 public:
  virtual ~FolderProcesses() = default;
  // Tries once, without waiting, to take `programFolder` for one run; every process of every
  // program (window and batch) that asks for the same folder shares this one lock.
  virtual LockAttempt TryLock(const std::filesystem::path& programFolder) = 0;
};

}  // namespace skyloom
