// Running the mesher: the program folder is taken, temp.bat and the wait.tmp flag are written,
// the command file is started and watched, and the flag is polled until waitmark sets it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mesh/folder_processes.h"
#include "mesh/status.h"

namespace skyloom {

// The vertex target as the mesher's "-p" argument. A whole number is written as its digits
// alone, "-" first when negative, never with a point or an exponent, however large ("1000",
// "0" also for -0, "-40", "123456789012345680"): the mesher raises a target below 4 to its four
// corners and caps a large one at the grid's point count. Any other finite value is written in
// its shortest round-trip decimal form ("2.5", "0.001", "1e-07"). Infinities and NaN, which the
// Vertex Target box never yields, are written "inf", "-inf" and "nan"; the mesher refuses them,
// so such a run fails.
std::string TargetText(double vertexTarget);

// The caller's part of a wait: for the program folder, then for the mesher. Every member may be
// left empty.
struct WaitCallbacks {
  // Before every poll.
  std::function<void()> runEvents = {};
  // After the events of each poll; true ends the wait and leaves the command file running on its
  // own.
  std::function<bool()> abandonRequested = {};
  // After the events of each poll; true ends every process of the command file, then the wait.
  std::function<bool()> cancelRequested = {};
  // A bound on each wait, counted from its start: once passed, the command file's processes are
  // ended and the run fails. Empty: no bound.
  std::optional<std::chrono::milliseconds> timeLimit = {};
};

// How a run ends (a RunOutcome):
//  kFinished: the mesher ended well and wrote temp.obj anew during this run.
//  kAbandoned: the command file runs on by itself and holds the folder.
//  kCancelled: every process of the command file has been ended.
//  kTimedOut: the time limit passed; every process of the command file has been ended.
//  kFailed: the status names the cause: a work file that could not be written, a command file
//  that could not start, a mesher that was missing, failed, was killed or wrote no temp.obj, or a
//  command file that ended without setting the flag.
//  Nothing of the run is left running, except when the command file outlived its flag.
// Writes programFolder / "temp.bat" anew, then programFolder / "wait.tmp" holding "0" (so a "1"
// left by an earlier run cannot end this wait), starts temp.bat under `lock` with the program
// folder as working folder, and then polls: runs events, watches the command file, opens
// wait.tmp, reads its first byte and closes it, pausing half a millisecond between polls. The
// wait ends when that byte is "1" (then the command file's own end is awaited briefly), or when
// the command file has ended without setting it, or as the callbacks ask. A poll that cannot
// open or read the flag, or finds any other byte, counts as one that found the mesher running.
// The run has succeeded only when the mesher's line ended with status 0 and temp.obj was written
// anew since the start; otherwise temp.obj is left as the mesher left it and is not to be read.
// Unfinished mesher output (temp.obj.tmp followed by digits) is removed before the start and
// after an end that leaves nothing running. `lock` must hold programFolder. `mapFile` names the
// map the mesher reads, a file of the program folder: temp.pgm, or temp.ppm in Best quality.
//
// temp.bat, byte for byte (54 bytes for a target of 1000 and temp.pgm):
//   "terra -p " <target text> " -o temp.obj obj " <mapFile> "  " CR LF "waitmark.exe"
// wait.tmp: its first byte is the flag, "0" while the mesher may run, "1" once it has ended.
RunOutcome RunMesherAndWait(FolderLock& lock, const std::filesystem::path& programFolder,
                            double vertexTarget, const WaitCallbacks& callbacks,
                            const std::string& mapFile = "temp.pgm");

// What to do when another run holds the program folder.
enum class IfFolderBusy { kWait, kFail };

// The program folder taken for one run, or why not. Taken: `lock` set and the outcome finished.
// Otherwise the outcome says why: failed (busy with kFail, a lock that cannot be tried), timed
// out, or the wait for the folder was abandoned or cancelled.
struct FolderLockResult {
  std::unique_ptr<FolderLock> lock;
  RunOutcome outcome;
};

// Takes programFolder through `processes`. With kWait, while another run holds it, polls every
// few milliseconds, running the callbacks as the mesher's wait does.
FolderLockResult LockProgramFolder(FolderProcesses& processes,
                                   const std::filesystem::path& programFolder, IfFolderBusy ifBusy,
                                   const WaitCallbacks& callbacks);

}  // namespace skyloom
