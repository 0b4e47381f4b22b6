// Running the mesher: temp.bat and the wait.tmp flag are written, the command file is started,
// and the flag is polled until waitmark sets it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "mesh/status.h"

namespace skyloom {

// The vertex target as the mesher's "-p" argument. A whole number is written as its digits
// alone, "-" first when negative, never with a point or an exponent, however large ("1000",
// "0" also for -0, "-40", "123456789012345680"): the mesher raises a target below 4 to its four
// corners and caps a large one at the grid's point count. Any other finite value is written in
// its shortest round-trip decimal form ("2.5", "0.001", "1e-07"). Infinities and NaN, which the
// Vertex Target box never yields, are written "inf", "-inf" and "nan"; the mesher refuses them,
// so such a run ends like one without a mesher.
std::string TargetText(double vertexTarget);

// Starts a command file with the given working folder, without a window and without waiting
// for it; false when it could not be started (platform's StartCommandFile in the programs).
using CommandFileStarter = std::function<bool(const std::filesystem::path& commandFile,
                                              const std::filesystem::path& workingFolder)>;

// The caller's part of the wait. Either callback may be left empty.
struct WaitCallbacks {
  std::function<void()> runEvents;         // before every poll of the flag
  std::function<bool()> abandonRequested;  // after the events of each poll; true ends the wait
};

// How a run ended. Finished: status ok, not abandoned; the mesher and waitmark have ended.
// Abandoned: status ok, abandoned; the caller asked to stop, the command file runs on by itself.
// Failed: status holds a message naming the work file that could not be written or the command
// file that could not be started; nothing was left running.
struct MesherRunResult {
  Status status = Status::Ok();
  bool abandoned = false;
};

// Writes programFolder / "temp.bat" anew, then programFolder / "wait.tmp" holding "0" (so a "1"
// left by an earlier run cannot end this wait), starts temp.bat through `starter` with the
// program folder as working folder, and then polls: runs events, opens wait.tmp, reads its first
// byte, closes it, until that byte is "1", pausing half a millisecond between polls. A poll that cannot open or read the
// flag, or finds any other byte, keeps the wait going; it has no time limit of its own.
// `starter` must not be empty. `mapFile` names the map the mesher reads, a file of the program
// folder: temp.pgm, or temp.ppm in Best quality.
//
// temp.bat, byte for byte (54 bytes for a target of 1000 and temp.pgm):
//   "terra -p " <target text> " -o temp.obj obj " <mapFile> "  " CR LF "waitmark.exe"
// wait.tmp: its first byte is the flag, "0" while the mesher may run, "1" once it has ended.
MesherRunResult RunMesherAndWait(const std::filesystem::path& programFolder, double vertexTarget,
                                 const CommandFileStarter& starter, const WaitCallbacks& callbacks,
                                 const std::string& mapFile = "temp.pgm");

}  // namespace skyloom
