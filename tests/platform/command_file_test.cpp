// Starting a command file: line order, exact words, program lookup, statuses, output, failures;
// the program-folder lock and stopping; and the whole mesher run through it with the real
// waitmark.exe (and the real terra when built).
#include "platform/command_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mesh/grid.h"
#include "mesh/height_map.h"
#include "mesh/mesh_reader.h"
#include "mesh/mesh_tables.h"
#include "mesh/mesher_run.h"
#include "tests/support/process_state.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ProcessEnds;
using testing::ScratchFolder;

// The started shell runs on its own; give it this long to be seen done.
constexpr std::chrono::seconds kPatience{20};

bool WaitFor(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void WriteProgram(const ScratchFolder& folder, const std::string& name, const std::string& body) {
  folder.Write(name, "#!/bin/sh\n" + body);
  std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
}

// `record` appends one line to log per run: each argument in brackets.
void WriteRecorder(const ScratchFolder& folder, const std::string& name = "record") {
  WriteProgram(folder, name,
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> log\necho >> log\n");
}

std::unique_ptr<FolderLock> Lock(const ScratchFolder& folder) {
  LockAttempt attempt = SystemProcesses().TryLock(folder.path());
  EXPECT_TRUE(attempt.status.ok()) << attempt.status.message();
  EXPECT_NE(attempt.lock, nullptr) << "the folder is busy";
  return std::move(attempt.lock);
}

bool FolderIsFree(const ScratchFolder& folder) {
  return SystemProcesses().TryLock(folder.path()).lock != nullptr;
}

// Starts `commands` as a command file under the folder's lock and watches it to its end.
CommandFileState RunToEnd(const ScratchFolder& folder, const std::string& commands) {
  folder.Write("commands.bat", commands);
  const std::unique_ptr<FolderLock> lock = Lock(folder);
  Result<std::unique_ptr<CommandFileRun>> started = lock->StartCommandFile(folder / "commands.bat");
  EXPECT_TRUE(started.ok()) << started.status().message();
  if (!started.ok()) return {};
  const std::unique_ptr<CommandFileRun> run = std::move(started.value());
  CommandFileState state;
  EXPECT_TRUE(WaitFor([&] { return (state = run->Poll()).ended; }))
      << "the command file never ended";
  return state;
}

TEST(StartCommandFile, RunsLinesInOrderPassingEveryWordExactly) {
  ScratchFolder folder;
  WriteRecorder(folder);
  const CommandFileState state = RunToEnd(folder,
                                          "record one  two\tthree \t \r\n"
                                          "\r\n"
                                          "   \r\n"
                                          "  record it's \"dq\" $(touch x1) `touch x2` ;touch x3 "
                                          "|x &x >x4 <log * $HOME \\n '' %PATH%\r\n"
                                          "record last");
  EXPECT_EQ(folder.Read("log"),
            "[one][two][three]\n"
            "[it's][\"dq\"][$(touch][x1)][`touch][x2`][;touch][x3][|x][&x][>x4][<log][*][$HOME]"
            "[\\n][''][%PATH%]\n"
            "[last]\n");
  EXPECT_EQ(state.lineStatuses, std::vector<int>({0, 0, 0}));
  for (const char* made : {"x1", "x2", "x3", "x4", "x"}) EXPECT_FALSE(folder.Exists(made)) << made;
}

TEST(StartCommandFile, MissingOrFailingProgramDoesNotStopLaterLinesAndEachStatusIsReported) {
  ScratchFolder folder;
  WriteRecorder(folder);
  WriteProgram(folder, "fails", "echo 'fails: out of luck' >&2\nexit 3\n");
  WriteProgram(folder, "dies", "kill -KILL $$\n");
  const CommandFileState state =
      RunToEnd(folder, "no-such-program-anywhere a\r\nfails\r\nfalse\r\ndies\r\nrecord after\r\n");
  EXPECT_EQ(folder.Read("log"), "[after]\n");
  EXPECT_EQ(state.lineStatuses, std::vector<int>({127, 3, 1, 128 + 9, 0}));
  EXPECT_NE(state.errorOutput.find("no-such-program-anywhere: not found\n"), std::string::npos)
      << state.errorOutput;
  EXPECT_NE(state.errorOutput.find("fails: out of luck\n"), std::string::npos) << state.errorOutput;
}

TEST(StartCommandFile, WorkingFolderComesBeforePath) {
  ScratchFolder folder;
  // "true" is on PATH too; the working folder's own one must win. "touch" is found on PATH and
  // runs in the working folder; a file that is not executable is passed over.
  WriteRecorder(folder, "true");
  folder.Write("touch", "not a program");
  RunToEnd(folder, "touch made\r\ntrue local\r\n");
  EXPECT_EQ(folder.Read("log"), "[local]\n");
  EXPECT_TRUE(folder.Exists("made"));
}

// A program folder named through a descriptor (/proc/self/fd/N) is the folder that was opened:
// the command file runs there and its programs are looked up there, though another folder has
// taken its name since.
TEST(StartCommandFile, AFolderNamedThroughADescriptorIsTheOneOpened) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch / "work");
  const int opened = ::open((scratch / "work").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(opened, 0);
  const std::filesystem::path held = "/proc/self/fd/" + std::to_string(opened);
  std::filesystem::rename(scratch / "work", scratch / "moved");
  std::filesystem::create_directory(scratch / "work");
  scratch.Write("work/record", "#!/bin/sh\necho planted >> log\n");
  std::filesystem::permissions(scratch / "work/record", std::filesystem::perms::owner_all);
  scratch.Write("moved/record", "#!/bin/sh\necho \"$1\" >> log\n");
  std::filesystem::permissions(scratch / "moved/record", std::filesystem::perms::owner_all);
  scratch.Write("moved/commands.bat", "record held\r\n");
  {
    LockAttempt attempt = SystemProcesses().TryLock(held);
    ASSERT_NE(attempt.lock, nullptr) << attempt.status.message();
    Result<std::unique_ptr<CommandFileRun>> started =
        attempt.lock->StartCommandFile(held / "commands.bat");
    ASSERT_TRUE(started.ok()) << started.status().message();
    EXPECT_TRUE(WaitFor([&] { return started.value()->Poll().ended; }));
  }
  ::close(opened);
  EXPECT_EQ(scratch.Read("moved/log"), "held\n");
  EXPECT_FALSE(scratch.Exists("work/log"));
  EXPECT_TRUE(scratch.Exists("moved/skyloom.lock"));
}

TEST(StartCommandFile, OutputGoesToTheNullDeviceAndTheLastOfTheErrorOutputIsKept) {
  ScratchFolder folder;
  WriteProgram(folder, "where",
               "printf '%s %s\\n' \"$(readlink /proc/$$/fd/0)\" \"$(readlink /proc/$$/fd/1)\" "
               ">> log\n"
               "i=0; while [ $i -lt 1000 ]; do echo \"error line $i\" >&2; i=$((i+1)); done\n");
  const CommandFileState state = RunToEnd(folder, "where");
  EXPECT_EQ(folder.Read("log"), "/dev/null /dev/null\n");
  EXPECT_EQ(state.errorOutput.size(), 4096u);
  EXPECT_EQ(state.errorOutput.substr(state.errorOutput.size() - 15), "error line 999\n");
}

// A program that leaves a process behind in the background: the run ends when its lines have
// run, not when that process ends, and the process cannot write into the status pipe.
TEST(StartCommandFile, ABackgroundProcessLeftBehindNeitherDelaysTheEndNorWritesAStatus) {
  ScratchFolder folder;
  WriteRecorder(folder);
  WriteProgram(folder, "leave",
               "(echo 99 >&3; exec sleep 30) &\necho $! > left.tmp\nmv left.tmp left\n");
  const CommandFileState state = RunToEnd(folder, "leave\r\nrecord after\r\n");
  EXPECT_EQ(state.lineStatuses, std::vector<int>({0, 0}));
  ASSERT_TRUE(folder.Exists("left"));
  const pid_t left = std::stoi(folder.Read("left"));
  EXPECT_TRUE(testing::ProcessRunning(left));
  ::kill(left, SIGKILL);
  EXPECT_TRUE(ProcessEnds(left));
}

TEST(StartCommandFile, ReportsAStartThatFails) {
  ScratchFolder folder;
  folder.Write("nul.bat", std::string("true\r\nrecord a\0b", 16));
  const std::unique_ptr<FolderLock> lock = Lock(folder);
  for (const char* name : {"absent.bat", "nul.bat"}) {
    const Result<std::unique_ptr<CommandFileRun>> started = lock->StartCommandFile(folder / name);
    EXPECT_FALSE(started.ok()) << name;
    EXPECT_NE(started.status().message().find((folder / name).string()), std::string::npos)
        << started.status().message();
  }
  const LockAttempt absent = SystemProcesses().TryLock(folder / "absent");
  EXPECT_EQ(absent.lock, nullptr);
  EXPECT_NE(absent.status.message().find((folder / "absent" / "skyloom.lock").string()),
            std::string::npos)
      << absent.status.message();
}

TEST(FolderLock, OneRunAtATimeAndAStartedCommandFileHoldsTheFolderUntilItEnds) {
  ScratchFolder folder;
  ScratchFolder other;
  WriteProgram(folder, "slow", "sleep 0.5\n");
  folder.Write("commands.bat", "slow");
  std::unique_ptr<CommandFileRun> run;
  {
    const std::unique_ptr<FolderLock> lock = Lock(folder);
    EXPECT_FALSE(FolderIsFree(folder));
    EXPECT_TRUE(FolderIsFree(other));
    Result<std::unique_ptr<CommandFileRun>> started =
        lock->StartCommandFile(folder / "commands.bat");
    ASSERT_TRUE(started.ok()) << started.status().message();
    run = std::move(started.value());
  }
  // The starter gave the folder up; the command file still holds it, to its end.
  EXPECT_FALSE(FolderIsFree(folder));
  EXPECT_TRUE(WaitFor([&] { return run->Poll().ended; }));
  EXPECT_TRUE(WaitFor([&] { return FolderIsFree(folder); }));
  EXPECT_TRUE(folder.Exists("skyloom.lock"));
}

TEST(FolderLock, StopEndsEveryProcessOfTheCommandFile) {
  ScratchFolder folder;
  // A program that leaves a child behind it, then hangs.
  WriteProgram(folder, "hang", "sleep 60 &\necho $! > child\necho $$ > parent\nsleep 60\n");
  folder.Write("commands.bat", "hang\r\nhang");
  std::unique_ptr<CommandFileRun> run;
  {
    const std::unique_ptr<FolderLock> lock = Lock(folder);
    Result<std::unique_ptr<CommandFileRun>> started =
        lock->StartCommandFile(folder / "commands.bat");
    ASSERT_TRUE(started.ok()) << started.status().message();
    run = std::move(started.value());
  }
  // The script creates each file before the pid is in it: its line is whole at its line feed.
  const auto holdsPid = [&](const char* name) {
    return folder.Exists(name) && folder.Read(name).find('\n') != std::string::npos;
  };
  ASSERT_TRUE(WaitFor([&] { return holdsPid("parent") && holdsPid("child"); }));
  const auto start = std::chrono::steady_clock::now();
  run->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const CommandFileState state = run->Poll();
  EXPECT_TRUE(state.ended);
  EXPECT_TRUE(state.lineStatuses.empty());
  for (const char* name : {"parent", "child"}) {
    const pid_t pid = std::stoi(folder.Read(name));
    EXPECT_TRUE(ProcessEnds(pid)) << name << " " << pid;
  }
  EXPECT_TRUE(FolderIsFree(folder));
}

// The shell of a command file is collected once it has ended, however its run ended: watched to
// its end, stopped, or given up while it ran on. None is left as a zombie.
TEST(FolderLock, NoShellIsLeftAsAZombie) {
  ScratchFolder folder;
  // Notes the shell's process id, then waits until the file "go" exists.
  WriteProgram(folder, "note", "echo $PPID > shell\nwhile [ ! -e go ]; do sleep 0.01; done\n");
  folder.Write("commands.bat", "note");
  const auto gone = [](pid_t pid) {
    return WaitFor([pid] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); });
  };
  enum class End { kWatched, kStopped, kGivenUp };
  for (const End end : {End::kWatched, End::kStopped, End::kGivenUp}) {
    std::filesystem::remove(folder / "shell");
    std::filesystem::remove(folder / "go");
    std::unique_ptr<CommandFileRun> run;
    {
      const std::unique_ptr<FolderLock> lock = Lock(folder);
      Result<std::unique_ptr<CommandFileRun>> started =
          lock->StartCommandFile(folder / "commands.bat");
      ASSERT_TRUE(started.ok()) << started.status().message();
      run = std::move(started.value());
    }
    ASSERT_TRUE(WaitFor([&] { return folder.Exists("shell") && !folder.Read("shell").empty(); }));
    const pid_t shell = std::stoi(folder.Read("shell"));
    switch (end) {
      case End::kWatched:
        folder.Write("go", "");
        ASSERT_TRUE(WaitFor([&] { return run->Poll().ended; }));
        run.reset();
        break;
      case End::kStopped:
        run->Stop();
        run.reset();
        break;
      case End::kGivenUp:
        run.reset();  // still running: it goes on alone
        EXPECT_TRUE(testing::ProcessRunning(shell));
        folder.Write("go", "");
        break;
    }
    EXPECT_TRUE(gone(shell)) << "run end " << static_cast<int>(end);
  }
}

// The whole run as the commands make it: temp.bat started for real, waitmark.exe copied in.
class MesherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "waitmark.exe");
  }

  RunOutcome Run(double vertexTarget) {
    const std::unique_ptr<FolderLock> lock = Lock(folder_);
    if (lock == nullptr) return RunOutcome::Failed(Status::Error("busy"));
    return RunMesherAndWait(*lock, folder_.path(), vertexTarget, {.timeLimit = kPatience});
  }

  void ExpectFinished(const RunOutcome& result) {
    ASSERT_EQ(result.end, RunEnd::kFinished) << result.status.message();
    EXPECT_EQ(folder_.Read("wait.tmp"), "1");
  }

  ScratchFolder folder_;
};

TEST_F(MesherRun, StandInMesherGetsItsArgumentsThenTheWaitEnds) {
  WriteProgram(folder_, "terra",
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args\n"
               "printf 'v 0 0 0\\n' > temp.obj\n");
  ExpectFinished(Run(1000));
  EXPECT_EQ(folder_.Read("args"), "[-p][1000][-o][temp.obj][obj][temp.pgm]");
  EXPECT_EQ(folder_.Read("temp.obj"), "v 0 0 0\n");
}

// A run given up while its mesher works keeps the folder: the next run waits for it, and so
// reads its own mesh, never the late one of the earlier run ended by its late flag.
TEST_F(MesherRun, AnAbandonedRunsLateFlagNeverEndsTheNextRun) {
  // Target 1: half a second, then mesh "first"; target 2: a second, then mesh "second".
  WriteProgram(folder_, "terra",
               "if [ \"$2\" = 1 ]; then touch started; sleep 0.5; printf first > temp.obj; "
               "else sleep 1; printf second > temp.obj; fi\n");
  {
    const std::unique_ptr<FolderLock> lock = Lock(folder_);
    const RunOutcome first = RunMesherAndWait(
        *lock, folder_.path(), 1, {.abandonRequested = [&] { return folder_.Exists("started"); }});
    ASSERT_EQ(first.end, RunEnd::kAbandoned);
  }
  const auto start = std::chrono::steady_clock::now();
  const FolderLockResult second =
      LockProgramFolder(SystemProcesses(), folder_.path(), IfFolderBusy::kWait, {});
  ASSERT_NE(second.lock, nullptr);
  EXPECT_EQ(folder_.Read("temp.obj"), "first");  // taken only once the first run had ended
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  ExpectFinished(RunMesherAndWait(*second.lock, folder_.path(), 2, {.timeLimit = kPatience}));
  EXPECT_EQ(folder_.Read("temp.obj"), "second");
}

// Rings of light and dark: detail everywhere, so every vertex asked for is placed.
class RingPicture : public ColorSource {
 public:
  ColorValue ColorAt(int twipX, int twipY) const override {
    const int dx = (twipX - kPreviewLeft) / 10 - 320;
    const int dy = (twipY - kPreviewTop) / 10 - 240;
    const int grey = (dx * dx + dy * dy) / 37 % 256;
    return MakeColorValue(grey, grey / 2, 255 - grey);
  }
};

TEST_F(MesherRun, RealMesherMeshesTheExportedHeightMap) {
  const std::filesystem::path terra = std::filesystem::path(SKYLOOM_BIN_DIR) / "terra";
  if (!std::filesystem::exists(terra)) GTEST_SKIP() << "terra is not built at " << terra;
  folder_.CopyProgram(terra);
  ASSERT_TRUE(ExportHeightMap(RingPicture(), folder_.path(), {}).ok());

  ExpectFinished(Run(1000));
  const Status read = ReadMeshFile(folder_.path());
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(Mesh().vertexCount, 1000);
  EXPECT_GT(Mesh().faceCount, 0);
}

}  // namespace
}  // namespace skyloom
