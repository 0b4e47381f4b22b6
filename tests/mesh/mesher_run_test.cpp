// Mesher run: target text, the temp.bat bytes, the flag reset and poll, abandon and errors.
#include "mesh/mesher_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

// Whole values print as plain digits with no exponent, even 1e20; other values print as short
// decimals, with an exponent for small ones as in "1e-07"; -0.0 prints as "0".
TEST(TargetText, WholeNumbersAsDigitsOthersAsShortestDecimal) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double target;
    const char* text;
  } cases[] = {
      {1000, "1000"},
      {0, "0"},
      {-0.0, "0"},
      {-40, "-40"},
      {4, "4"},
      {123456789012345678.0, "123456789012345680"},
      {1e20, "100000000000000000000"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {999.999, "999.999"},
      {1e-7, "1e-07"},
      {infinity, "inf"},
      {-infinity, "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(TargetText(c.target), c.text) << c.text;
}

TEST(TargetText, HugeWholeNumbersAreWrittenInFullAndReadBackTheSame) {
  // 9007199254740993 is not a double, so the literal becomes 9007199254740992; the check is only
  // that the text parses back to that same double.
  for (const double target : {std::numeric_limits<double>::max(), -1e300, 9007199254740993.0}) {
    const std::string text = TargetText(target);
    EXPECT_EQ(text.find_first_not_of("-0123456789"), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), target) << text;
  }
  // The largest double has 309 integer digits, all written out.
  EXPECT_EQ(TargetText(std::numeric_limits<double>::max()).size(), 309u);
}

// Stands in for the operating system's side of a run: records what the work files held when the
// command file started, and plays the command file as told: as terra, writes temp.obj anew; as
// waitmark, sets the flag; then ends with the given line statuses and error output.
class FakeCommandFile : public FolderLock {
 public:
  // The fake keeps a reference to the folder, so the folder must outlive the fake and every Run it
  // hands out.
  explicit FakeCommandFile(const ScratchFolder& folder) : folder_(folder) {}

  // Set by a test before the run: whether the start succeeds, what the command file does, and what
  // Poll reports.
  bool startSucceeds = true;
  bool writeMesh = true;
  bool setFlag = true;
  bool ended = true;
  std::vector<int> lineStatuses = {0, 0};
  std::string errorOutput;

  // What the fake saw, for the test to check afterwards.
  int starts = 0;
  bool stopped = false;
  std::filesystem::path commandFile;
  std::string commandBytes, flagBytes;

  Result<std::unique_ptr<CommandFileRun>> StartCommandFile(
      const std::filesystem::path& file) override {
    ++starts;
    commandFile = file;
    // Read at start time, so a test sees the command file and the flag as they were when the
    // mesher would begin, not after the run.
    commandBytes = ScratchFolder::ReadFile(file);
    flagBytes = folder_.Read("wait.tmp");
    // A failed start writes nothing, so temp.obj and the flag stay as they were.
    if (!startSucceeds) return Status::Error("Could not start the command file " + file.string());
    // The start count in the text makes each run's temp.obj differ from the one before.
    if (writeMesh) folder_.Write("temp.obj", "v 1 2 3\nnew mesh " + std::to_string(starts));
    if (setFlag) folder_.Write("wait.tmp", "1");
    return std::unique_ptr<CommandFileRun>(std::make_unique<Run>(*this));
  }

 private:
  class Run : public CommandFileRun {
   public:
    explicit Run(FakeCommandFile& file) : file_(file) {}
    // Each poll reads the fake's fields afresh, so a test can change ended or the flag between
    // polls through its events callback.
    CommandFileState Poll() override {
      return {file_.ended, file_.lineStatuses, file_.errorOutput};
    }
    void Stop() override { file_.stopped = true; }

   private:
    // Refers back to the fake, which must outlive the run.
    FakeCommandFile& file_;
  };

  const ScratchFolder& folder_;
};

// The counter is captured by reference, so it must outlive the returned callbacks.
WaitCallbacks CountingEvents(int& events) {
  WaitCallbacks callbacks;
  callbacks.runEvents = [&events] { ++events; };
  return callbacks;
}

TEST(RunMesherAndWait, CommandFileBytesForEachTarget) {
  // One folder, longest file first: each file must replace the one before it whole.
  const struct {
    double target;
    std::string bytes;
  } cases[] = {
      {123456789012345.0, "terra -p 123456789012345 -o temp.obj obj temp.pgm  \r\nwaitmark.exe"},
      {1000, "terra -p 1000 -o temp.obj obj temp.pgm  \r\nwaitmark.exe"},
      {2.5, "terra -p 2.5 -o temp.obj obj temp.pgm  \r\nwaitmark.exe"},
      {-40, "terra -p -40 -o temp.obj obj temp.pgm  \r\nwaitmark.exe"},
      {0, "terra -p 0 -o temp.obj obj temp.pgm  \r\nwaitmark.exe"},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    FakeCommandFile fake(folder);
    // Empty callbacks: no events, no abandon or cancel, no time limit.
    const RunOutcome result = RunMesherAndWait(fake, folder.path(), c.target, {});
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(result.end, RunEnd::kFinished);
    // The command file is the terra line ending in two spaces and CR LF, then waitmark.exe with no
    // line end after it.
    EXPECT_EQ(fake.commandBytes, c.bytes);
    EXPECT_EQ(folder.Read("temp.bat"), c.bytes);
    EXPECT_EQ(fake.commandFile, folder / "temp.bat");
    // The stamp of temp.obj must differ from the next run's.
    std::filesystem::remove(folder / "temp.obj");
  }
  FakeCommandFile fake(folder);
  RunMesherAndWait(fake, folder.path(), 1000, {});
  // The terra line is 40 bytes, the CR LF 2 and waitmark.exe 12, so 54 in all.
  EXPECT_EQ(fake.commandBytes.size(), 54u);
}

TEST(RunMesherAndWait, StaleFlagIsResetBeforeTheStartAndOnlyAFirstOneEndsTheWait) {
  ScratchFolder folder;
  // A leftover "1" would end the wait at once unless the flag is reset before the start.
  folder.Write("wait.tmp", "1 left by an earlier run");
  FakeCommandFile fake(folder);
  fake.setFlag = false;
  fake.ended = false;
  // What the flag holds at each poll, set by the events that run just before it.
  const std::vector<std::function<void()>> flagAtPoll = {
      [] {},
      [&] { folder.Write("wait.tmp", ""); },
      [&] { std::filesystem::remove(folder / "wait.tmp"); },
      [&] { folder.Write("wait.tmp", "2"); },
      [&] { folder.Write("wait.tmp", "01"); },
      [&] { folder.Write("wait.tmp", " 1"); },
      [&] {
        std::filesystem::remove(folder / "wait.tmp");
        std::filesystem::create_directory(folder / "wait.tmp");
      },
      [&] {
        // Only this last state, whose first byte is "1", ends the wait; "", a missing file, "2",
        // "01", " 1" and a folder do not.
        std::filesystem::remove(folder / "wait.tmp");
        folder.Write("wait.tmp", "1abc");
        fake.ended = true;
      },
  };
  const int pollsNeeded = static_cast<int>(flagAtPoll.size());
  int polls = 0;
  const WaitCallbacks callbacks{
      .runEvents =
          [&] {
            // Each events call applies the next state, so poll n sees state n; the first state
            // changes nothing, so the first poll sees the reset flag.
            if (polls < pollsNeeded) flagAtPoll[polls]();
            ++polls;
          },
      // A wait that goes on past the last state has missed the "1": stop it there.
      .abandonRequested = [&] { return polls > pollsNeeded; },
  };
  const RunOutcome result = RunMesherAndWait(fake, folder.path(), 1000, callbacks);

  // The flag held exactly "0" when the command file started, so the stale text was replaced whole.
  EXPECT_EQ(fake.flagBytes, "0");
  ASSERT_TRUE(result.status.ok()) << result.status.message();
  EXPECT_EQ(result.end, RunEnd::kFinished);
  // The wait ended at the eighth poll, the first whose flag began with "1".
  EXPECT_EQ(polls, pollsNeeded);
}

TEST(RunMesherAndWait, EventsRunBeforeTheFirstPoll) {
  ScratchFolder folder;
  FakeCommandFile fake(folder);
  int events = 0;
  const RunOutcome result = RunMesherAndWait(fake, folder.path(), 1000, CountingEvents(events));
  EXPECT_TRUE(result.status.ok());
  // One events call comes before the first poll sees the flag the fake already set.
  EXPECT_EQ(events, 1);
  // The run leaves the flag as the fake set it.
  EXPECT_EQ(folder.Read("wait.tmp"), "1");
}

TEST(RunMesherAndWait, AbandonLeavesTheCommandFileRunningCancelAndTimeLimitStopIt) {
  const struct {
    const char* name;
    WaitCallbacks callbacks;
    RunEnd end;
    bool stopped;
    const char* message;
  } cases[] = {
      {"abandon", {.abandonRequested = [] { return true; }}, RunEnd::kAbandoned, false, ""},
      {"cancel", {.cancelRequested = [] { return true; }}, RunEnd::kCancelled, true, ""},
      {"time limit",
       {.timeLimit = std::chrono::milliseconds(30)},
       RunEnd::kTimedOut,
       true,
       "The mesher did not finish within 0.03 seconds, so it was stopped and no mesh was made."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    folder.Write("temp.obj", "old");
    FakeCommandFile fake(folder);
    fake.setFlag = false;
    fake.ended = false;
    fake.writeMesh = false;
    // The fake never ends and never sets the flag, so only the callback or the time limit can end
    // the wait.
    const RunOutcome result = RunMesherAndWait(fake, folder.path(), 1000, c.callbacks);
    EXPECT_EQ(result.end, c.end);
    // Abandon only stops waiting and leaves the command file running; cancel and the time limit
    // stop it.
    EXPECT_EQ(fake.stopped, c.stopped);
    EXPECT_EQ(result.status.message(), c.message);
    // None of the three endings touches the earlier temp.obj.
    EXPECT_EQ(folder.Read("temp.obj"), "old");
  }
}

TEST(RunMesherAndWait, OnlyAWellEndedMesherThatWroteTemporaryObjAnewSucceeds) {
  const struct {
    const char* name;
    std::vector<int> lineStatuses;
    bool writeMesh, setFlag;
    std::string errorOutput;
    std::string message;  // with FOLDER for the program folder; empty: success
  } cases[] = {
      {"success", {0, 0}, true, true, "", ""},
      {"mesher missing",
       {127, 0},
       false,
       true,
       "sh: 1: terra: not found\n",
       "The mesher terra was found neither in FOLDER nor on the PATH, so no mesh was made."},
      {"mesher not runnable",
       {126, 0},
       false,
       true,
       "",
       "The mesher terra could not be run (exit status 126), so no mesh was made."},
      {"mesher killed",
       {137, 0},
       false,
       true,
       "Killed\n",
       "The mesher terra was killed by signal 9 before it finished, so no mesh was made."},
      {"mesher failed",
       {1, 0},
       false,
       true,
       "terra: temp.obj: cannot write: No space left on device\n\n",
       "The mesher terra failed with exit status 1 (terra: temp.obj: cannot write: No space "
       "left on device), so no mesh was made."},
      {"mesher failed writing after all",
       {1, 0},
       true,
       true,
       "",
       "The mesher terra failed with exit status 1, so no mesh was made."},
      {"mesher wrote nothing",
       {0, 0},
       false,
       true,
       "",
       "The mesher terra ended without writing FOLDER/temp.obj, so no mesh was made."},
      {"waitmark missing",
       {0, 127},
       true,
       false,
       "",
       "The command file FOLDER/temp.bat ended without setting the flag in FOLDER/wait.tmp: "
       "waitmark.exe was not found in FOLDER."},
      {"waitmark could not write",
       {0, 1},
       true,
       false,
       "waitmark.exe: wait.tmp: Read-only\n",
       "The command file FOLDER/temp.bat ended without setting the flag in FOLDER/wait.tmp: "
       "waitmark.exe failed with exit status 1 (waitmark.exe: wait.tmp: Read-only)."},
      {"command file ended early",
       {0},
       true,
       false,
       "",
       "The command file FOLDER/temp.bat ended without setting the flag in FOLDER/wait.tmp: "
       "it ended before waitmark.exe ran."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // An earlier temp.obj is present, so "wrote nothing" means temp.obj was not written anew
    // during the run, not that the file is absent.
    folder.Write("temp.obj", "an earlier mesh");
    FakeCommandFile fake(folder);
    // One exit status per command-file line: terra's first, waitmark's second; a single entry
    // means the file ended before waitmark ran.
    fake.lineStatuses = c.lineStatuses;
    fake.writeMesh = c.writeMesh;
    fake.setFlag = c.setFlag;
    // 127 means not found, 126 not runnable, 137 = 128 + 9 killed by signal 9; error output loses
    // its trailing newlines, is quoted in parentheses, and is left out when empty.
    fake.errorOutput = c.errorOutput;
    const RunOutcome result = RunMesherAndWait(fake, folder.path(), 1000, {});
    std::string expected = c.message;
    // Every FOLDER is replaced, since some messages name the folder three times.
    for (std::size_t at; (at = expected.find("FOLDER")) != std::string::npos;) {
      expected.replace(at, 6, folder.path().string());
    }
    EXPECT_EQ(result.status.message(), expected);
    EXPECT_EQ(result.status.ok(), expected.empty());
    EXPECT_EQ(result.end, expected.empty() ? RunEnd::kFinished : RunEnd::kFailed);
    // No failure here stops the command file; Stop is reached only through cancel or the time
    // limit.
    EXPECT_FALSE(fake.stopped);
  }
}

TEST(RunMesherAndWait, UnfinishedMesherOutputIsRemovedBeforeAndAfter) {
  ScratchFolder folder;
  // Only temp.obj.tmp followed by one or more digits counts as unfinished mesher output; a bare
  // suffix, letters, digits mixed with letters, or another stem are kept.
  for (const char* name : {"temp.obj.tmp1", "temp.obj.tmp987654321", "temp.obj.tmp",
                           "temp.obj.tmpx", "temp.obj.tmp12a", "other.tmp1"}) {
    folder.Write(name, "x");
  }
  FakeCommandFile fake(folder);
  bool seenAtStart = false;
  const WaitCallbacks callbacks{.runEvents = [&] {
    // Checked at the first events call, before the first poll, so the leftovers must already be
    // gone by the start.
    seenAtStart = folder.Exists("temp.obj.tmp1");
    folder.Write("temp.obj.tmp55", "left by a killed mesher");
  }};
  ASSERT_TRUE(RunMesherAndWait(fake, folder.path(), 1000, callbacks).status.ok());
  EXPECT_FALSE(seenAtStart);
  // temp.obj.tmp55 appeared during the run and is gone too, so the clean-up also runs after the
  // wait.
  for (const char* gone : {"temp.obj.tmp1", "temp.obj.tmp987654321", "temp.obj.tmp55"}) {
    EXPECT_FALSE(folder.Exists(gone)) << gone;
  }
  for (const char* kept : {"temp.obj.tmp", "temp.obj.tmpx", "temp.obj.tmp12a", "other.tmp1"}) {
    EXPECT_TRUE(folder.Exists(kept)) << kept;
  }
}

TEST(RunMesherAndWait, FailuresEndTheRunWithAMessageAndNoWait) {
  const struct {
    const char* name;
    const char* blocked;  // a folder standing where this work file must go
    bool startSucceeds;
    const char* named;
    int starts;
  } cases[] = {
      {"temp.bat cannot be created", "temp.bat", true, "temp.bat", 0},
      {"wait.tmp cannot be created", "wait.tmp", true, "wait.tmp", 0},
      {"command file does not start", nullptr, false, "temp.bat", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // A folder standing where a work file must go makes creating that file fail.
    if (c.blocked != nullptr) std::filesystem::create_directory(folder / c.blocked);
    FakeCommandFile fake(folder);
    fake.startSucceeds = c.startSucceeds;
    int events = 0;
    const RunOutcome result = RunMesherAndWait(fake, folder.path(), 1000, CountingEvents(events));
    ASSERT_FALSE(result.status.ok());
    EXPECT_EQ(result.end, RunEnd::kFailed);
    EXPECT_NE(result.status.message().find((folder / c.named).string()), std::string::npos)
        << result.status.message();
    // The work files are written before the start, so failing to create one means the command file
    // never starts; a failed start counts as one.
    EXPECT_EQ(fake.starts, c.starts);
    // No failure leads to a wait: the events callback is never called.
    EXPECT_EQ(events, 0);
  }
}

// A lock that is busy for the first `busyAttempts` tries.
class FakeProcesses : public FolderProcesses {
 public:
  explicit FakeProcesses(int busyAttempts) : busyAttempts_(busyAttempts) {}
  int attempts = 0;
  // The path is ignored; an empty LockAttempt means busy, and after busyAttempts_ tries a lock
  // backed by a FakeCommandFile over this object's own folder is returned.
  LockAttempt TryLock(const std::filesystem::path&) override {
    if (attempts++ < busyAttempts_) return {};
    return {std::make_unique<FakeCommandFile>(folder_)};
  }

 private:
  int busyAttempts_;
  // Locks handed out refer to this folder, so this object must outlive them.
  ScratchFolder folder_;
};

TEST(LockProgramFolder, ABusyFolderIsWaitedForOrRefusedAsAsked) {
  // The fake never touches this path; it appears only in messages.
  const std::filesystem::path folder = "/programs/skyloom";
  {
    FakeProcesses processes(3);
    int events = 0;
    const FolderLockResult taken =
        LockProgramFolder(processes, folder, IfFolderBusy::kWait, CountingEvents(events));
    EXPECT_NE(taken.lock, nullptr);
    // Three busy tries, then the fourth succeeds; events run once after each busy try, three
    // times.
    EXPECT_EQ(processes.attempts, 4);
    EXPECT_EQ(events, 3);
  }
  {
    FakeProcesses processes(1);
    // kFail refuses at the first busy try, with no wait.
    const FolderLockResult refused = LockProgramFolder(processes, folder, IfFolderBusy::kFail, {});
    EXPECT_EQ(refused.lock, nullptr);
    EXPECT_EQ(refused.outcome.end, RunEnd::kFailed);
    EXPECT_EQ(refused.outcome.status.message(),
              "The program folder /programs/skyloom is in use by another run of Skyloom or "
              "skyloom-batch; try again once it has finished.");
  }
  const struct {
    const char* name;
    WaitCallbacks callbacks;
    RunEnd end;
    const char* message;
  } interrupted[] = {
      {"abandon", {.abandonRequested = [] { return true; }}, RunEnd::kAbandoned, ""},
      {"cancel", {.cancelRequested = [] { return true; }}, RunEnd::kCancelled, ""},
      {"time limit",
       {.timeLimit = std::chrono::milliseconds(100)},
       RunEnd::kTimedOut,
       "The program folder /programs/skyloom stayed in use by another run for 0.1 seconds."},
  };
  for (const auto& c : interrupted) {
    SCOPED_TRACE(c.name);
    // Busy far longer than any case lasts, so each one ends through its callback or its limit.
    FakeProcesses processes(1000000);
    const FolderLockResult result =
        LockProgramFolder(processes, folder, IfFolderBusy::kWait, c.callbacks);
    EXPECT_EQ(result.lock, nullptr);
    EXPECT_EQ(result.outcome.end, c.end);
    // Abandon and cancel give an empty message; the 100 ms limit is written as 0.1 seconds.
    EXPECT_EQ(result.outcome.status.message(), c.message);
  }
}

}  // namespace
}  // namespace skyloom
