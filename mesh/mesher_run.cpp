// The mesher run: command file, flag reset, start, and the poll of the flag.
#include "mesh/mesher_run.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "mesh/work_file.h"

namespace skyloom {
namespace {

// A short pause between polls leaves the processor to the mesher: polling without one slows the
// mesher run by half on a two-core machine, and the pause delays the end of the wait by at most
// this much.
constexpr std::chrono::microseconds kPollPause{500};

std::string CommandFileBytes(double vertexTarget, const std::string& mapFile) {
  return "terra -p " + TargetText(vertexTarget) + " -o temp.obj obj " + mapFile +
         "  \r\nwaitmark.exe";
}

// One poll: open, read the first byte, close. Anything but a readable "1" means not yet.
bool FlagIsSet(const std::filesystem::path& flagFile) {
  std::FILE* stream = std::fopen(flagFile.c_str(), "rb");
  if (stream == nullptr) return false;
  const int first = std::fgetc(stream);
  std::fclose(stream);
  return first == '1';
}

}  // namespace

std::string TargetText(double vertexTarget) {
  if (std::isnan(vertexTarget)) return "nan";
  if (std::isinf(vertexTarget)) return vertexTarget > 0 ? "inf" : "-inf";
  if (vertexTarget == 0) return "0";

  // The largest double has 309 digits before the point.
  char buffer[400];
  const bool whole = vertexTarget == std::trunc(vertexTarget);
  const std::to_chars_result written =
      whole
          ? std::to_chars(buffer, buffer + sizeof buffer, vertexTarget, std::chars_format::fixed, 0)
          : std::to_chars(buffer, buffer + sizeof buffer, vertexTarget);
  return std::string(buffer, written.ptr);
}

MesherRunResult RunMesherAndWait(const std::filesystem::path& programFolder, double vertexTarget,
                                 const CommandFileStarter& starter,
                                 const WaitCallbacks& callbacks, const std::string& mapFile) {
  const std::filesystem::path commandFile = programFolder / "temp.bat";
  const std::filesystem::path flagFile = programFolder / "wait.tmp";

  // Both files are complete and closed before anything starts.
  if (Status written = WriteWorkFile(commandFile, CommandFileBytes(vertexTarget, mapFile));
      !written.ok()) {
    return {written};
  }
  if (Status reset = WriteWorkFile(flagFile, "0"); !reset.ok()) return {reset};

  if (!starter(commandFile, programFolder)) {
    return {Status::Error("Could not start the command file " + commandFile.string())};
  }

  // The command file runs the mesher, then waitmark, which sets the flag to "1".
  for (;;) {
    if (callbacks.runEvents) callbacks.runEvents();
    if (callbacks.abandonRequested && callbacks.abandonRequested()) return {Status::Ok(), true};
    if (FlagIsSet(flagFile)) return {};
    std::this_thread::sleep_for(kPollPause);
  }
}

}  // namespace skyloom
