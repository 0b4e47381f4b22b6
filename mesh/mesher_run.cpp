// The mesher run: the program folder taken, command file, flag reset, start, the watched wait,
// and the verdict on what the mesher left.
#include "mesh/mesher_run.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>

#include "mesh/work_file.h"

namespace skyloom {
namespace {

using Clock = std::chrono::steady_clock;

// A short pause between polls leaves the processor to the mesher: polling without one slows the
// mesher run by half on a two-core machine, and the pause delays the end of the wait by at most
// this much.
constexpr std::chrono::microseconds kPollPause{500};
// Another run holds the folder for the length of a mesher run, seconds at least: a longer pause
// costs nothing there.
constexpr std::chrono::milliseconds kLockPollPause{20};
// waitmark sets the flag as the command file's last act, and the file's shell ends right after;
// this is ample for that, and bounds the wait should it not.
constexpr std::chrono::seconds kEndAfterFlag{2};

// The lines of temp.bat.
constexpr std::size_t kMesherLine = 0;
constexpr std::size_t kWaitmarkLine = 1;
// Exit statuses as the shell reports them.
constexpr int kNotRunnable = 126;
constexpr int kNotFound = 127;
constexpr int kKilledBySignal = 128;  // plus the signal's number

// terra writes a file of this name followed by digits beside temp.obj and renames it only once
// it is complete; a killed terra leaves it behind.
constexpr std::string_view kUnfinishedMeshPrefix = "temp.obj.tmp";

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

enum class Interruption { kNone, kAbandon, kCancel, kTimeLimit };

// Runs the caller's events, then asks whether the wait begun at `start` is to end early.
Interruption Poll(const WaitCallbacks& callbacks, Clock::time_point start) {
  if (callbacks.runEvents) callbacks.runEvents();
  if (callbacks.abandonRequested && callbacks.abandonRequested()) return Interruption::kAbandon;
  if (callbacks.cancelRequested && callbacks.cancelRequested()) return Interruption::kCancel;
  if (callbacks.timeLimit && Clock::now() - start >= *callbacks.timeLimit) {
    return Interruption::kTimeLimit;
  }
  return Interruption::kNone;
}

// "600 seconds", "1.5 seconds".
std::string Seconds(std::chrono::milliseconds duration) {
  char buffer[32];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(duration.count()) / 1000);
  return std::string(buffer, written.ptr) +
         (duration == std::chrono::seconds(1) ? " second" : " seconds");
}

// temp.obj as seen at one moment: absent, or its size and the time of its last change. terra
// puts a new file in place with a rename, so a run that wrote it changes the time.
struct FileStamp {
  bool exists = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::filesystem::path& file) {
  std::error_code error;
  FileStamp stamp;
  stamp.time = std::filesystem::last_write_time(file, error);
  if (error) return {};
  stamp.size = std::filesystem::file_size(file, error);
  if (error) return {};
  stamp.exists = true;
  return stamp;
}

// Removes what a killed terra left unfinished; only called while no process of a run can write.
void RemoveUnfinishedMeshFiles(const std::filesystem::path& programFolder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(programFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= kUnfinishedMeshPrefix.size() || !name.starts_with(kUnfinishedMeshPrefix))
      continue;
    if (name.find_first_not_of("0123456789", kUnfinishedMeshPrefix.size()) != std::string::npos)
      continue;
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
}

// The last line of a program's error output that holds anything, or "".
std::string LastLine(const std::string& output) {
  const std::size_t end = output.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return "";
  const std::size_t newline = output.find_last_of('\n', end);
  const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
  return output.substr(begin, end + 1 - begin);
}

// How a program of the command file that did not succeed ended, as the end of a sentence
// starting `text`. A program that failed on its own said why on its error output: its last line
// follows. A killed one's last line is only the shell's note of the kill.
std::string HowItEnded(const std::string& text, int status, const std::string& errorOutput) {
  if (status > kKilledBySignal) {
    return text + " was killed by signal " + std::to_string(status - kKilledBySignal) +
           " before it finished";
  }
  const std::string ended = status == kNotRunnable
                                ? " could not be run (exit status 126)"
                                : " failed with exit status " + std::to_string(status);
  const std::string reason = LastLine(errorOutput);
  return reason.empty() ? text + ended : text + ended + " (" + reason + ")";
}

// The verdict on a command file that has ended (or set its flag), or why no mesh may be read.
Status Verdict(const CommandFileState& state, bool flagSet,
               const std::filesystem::path& programFolder, const FileStamp& meshBefore) {
  const std::vector<int>& statuses = state.lineStatuses;
  if (statuses.size() > kMesherLine && statuses[kMesherLine] != 0) {
    const int status = statuses[kMesherLine];
    if (status == kNotFound) {
      return Status::Error("The mesher terra was found neither in " + programFolder.string() +
                           " nor on the PATH, so no mesh was made.");
    }
    return Status::Error(HowItEnded("The mesher terra", status, state.errorOutput) +
                         ", so no mesh was made.");
  }
  if (!flagSet) {
    const std::string start = "The command file " + (programFolder / "temp.bat").string() +
                              " ended without setting the flag in " +
                              (programFolder / "wait.tmp").string() + ": ";
    if (statuses.size() <= kWaitmarkLine)
      return Status::Error(start + "it ended before waitmark.exe ran.");
    if (statuses[kWaitmarkLine] == kNotFound) {
      return Status::Error(start + "waitmark.exe was not found in " + programFolder.string() + ".");
    }
    return Status::Error(
        HowItEnded(start + "waitmark.exe", statuses[kWaitmarkLine], state.errorOutput) + ".");
  }
  const std::filesystem::path meshFile = programFolder / "temp.obj";
  const FileStamp meshAfter = StampOf(meshFile);
  if (statuses.size() <= kMesherLine || !meshAfter.exists || meshAfter == meshBefore) {
    return Status::Error("The mesher terra ended without writing " + meshFile.string() +
                         ", so no mesh was made.");
  }
  return Status::Ok();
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

RunOutcome RunMesherAndWait(FolderLock& lock, const std::filesystem::path& programFolder,
                            double vertexTarget, const WaitCallbacks& callbacks,
                            const std::string& mapFile) {
  const std::filesystem::path commandFile = programFolder / "temp.bat";
  const std::filesystem::path flagFile = programFolder / "wait.tmp";

  // Both files are complete and closed before anything starts.
  if (Status written = WriteWorkFile(commandFile, CommandFileBytes(vertexTarget, mapFile));
      !written.ok()) {
    return RunOutcome::Failed(written);
  }
  if (Status reset = WriteWorkFile(flagFile, "0"); !reset.ok()) return RunOutcome::Failed(reset);

  // What an earlier run left, so that only this run's own output is read.
  RemoveUnfinishedMeshFiles(programFolder);
  const FileStamp meshBefore = StampOf(programFolder / "temp.obj");

  Result<std::unique_ptr<CommandFileRun>> started = lock.StartCommandFile(commandFile);
  if (!started.ok()) return RunOutcome::Failed(started.status());
  const std::unique_ptr<CommandFileRun> run = std::move(started.value());

  // The command file runs the mesher, then waitmark, which sets the flag to "1".
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> flagSetAt;
  CommandFileState state;
  for (;;) {
    const Interruption interruption = Poll(callbacks, start);
    if (interruption == Interruption::kAbandon) return RunOutcome::Abandoned();
    if (interruption != Interruption::kNone) {
      run->Stop();
      RemoveUnfinishedMeshFiles(programFolder);
      if (interruption == Interruption::kCancel) return RunOutcome::Cancelled();
      return RunOutcome::TimedOut("The mesher did not finish within " +
                                  Seconds(*callbacks.timeLimit) +
                                  ", so it was stopped and no mesh was made.");
    }
    // The command file is asked first, so that a flag set just before its end is seen.
    state = run->Poll();
    if (!flagSetAt && FlagIsSet(flagFile)) flagSetAt = Clock::now();
    if (state.ended || (flagSetAt && Clock::now() - *flagSetAt >= kEndAfterFlag)) break;
    std::this_thread::sleep_for(kPollPause);
  }
  if (state.ended) RemoveUnfinishedMeshFiles(programFolder);
  Status verdict = Verdict(state, flagSetAt.has_value(), programFolder, meshBefore);
  return verdict.ok() ? RunOutcome::Finished() : RunOutcome::Failed(std::move(verdict));
}

FolderLockResult LockProgramFolder(FolderProcesses& processes,
                                   const std::filesystem::path& programFolder, IfFolderBusy ifBusy,
                                   const WaitCallbacks& callbacks) {
  const Clock::time_point start = Clock::now();
  for (;;) {
    LockAttempt attempt = processes.TryLock(programFolder);
    if (attempt.lock != nullptr) return {std::move(attempt.lock)};
    if (!attempt.status.ok()) return {nullptr, RunOutcome::Failed(attempt.status)};
    if (ifBusy == IfFolderBusy::kFail) {
      return {nullptr, RunOutcome::Failed(
                           Status::Error("The program folder " + programFolder.string() +
                                         " is in use by another run of Skyloom or skyloom-batch; "
                                         "try again once it has finished."))};
    }
    switch (Poll(callbacks, start)) {
      case Interruption::kNone:
        break;
      case Interruption::kAbandon:
        return {nullptr, RunOutcome::Abandoned()};
      case Interruption::kCancel:
        return {nullptr, RunOutcome::Cancelled()};
      case Interruption::kTimeLimit:
        return {nullptr, RunOutcome::TimedOut("The program folder " + programFolder.string() +
                                              " stayed in use by another run for " +
                                              Seconds(*callbacks.timeLimit) + ".")};
    }
    std::this_thread::sleep_for(kLockPollPause);
  }
}

}  // namespace skyloom
