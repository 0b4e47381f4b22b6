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
  for (const double target : {std::numeric_limits<double>::max(), -1e300, 9007199254740993.0}) {
    const std::string text = TargetText(target);
    EXPECT_EQ(text.find_first_not_of("-0123456789"), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), target) << text;
  }
  EXPECT_EQ(TargetText(std::numeric_limits<double>::max()).size(), 309u);
}

// A starter that records what it was given and what the files held at that moment, and sets
// the flag when told to, as the command file's last line would.
struct FakeStarter {
  bool startSucceeds = true;
  bool setFlag = true;
  int calls = 0;
  std::filesystem::path commandFile, workingFolder;
  std::string commandBytes, flagBytes;

  CommandFileStarter Starter() {
    return [this](const std::filesystem::path& file, const std::filesystem::path& folder) {
      ++calls;
      commandFile = file;
      workingFolder = folder;
      commandBytes = ScratchFolder::ReadFile(file);
      flagBytes = ScratchFolder::ReadFile(folder / "wait.tmp");
      if (startSucceeds && setFlag) std::ofstream(folder / "wait.tmp", std::ios::binary) << "1";
      return startSucceeds;
    };
  }
};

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
    FakeStarter fake;
    const MesherRunResult result = RunMesherAndWait(folder.path(), c.target, fake.Starter(), {});
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_FALSE(result.abandoned);
    EXPECT_EQ(fake.commandBytes, c.bytes);
    EXPECT_EQ(folder.Read("temp.bat"), c.bytes);
    EXPECT_EQ(fake.commandFile, folder / "temp.bat");
    EXPECT_EQ(fake.workingFolder, folder.path());
  }
  FakeStarter fake;
  RunMesherAndWait(folder.path(), 1000, fake.Starter(), {});
  EXPECT_EQ(fake.commandBytes.size(), 54u);
}

TEST(RunMesherAndWait, StaleFlagIsResetBeforeTheStartAndOnlyAFirstOneEndsTheWait) {
  ScratchFolder folder;
  folder.Write("wait.tmp", "1 left by an earlier run");
  FakeStarter fake;
  fake.setFlag = false;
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
        std::filesystem::remove(folder / "wait.tmp");
        folder.Write("wait.tmp", "1abc");
      },
  };
  const int pollsNeeded = static_cast<int>(flagAtPoll.size());
  int polls = 0;
  const WaitCallbacks callbacks{
      .runEvents =
          [&] {
            if (polls < pollsNeeded) flagAtPoll[polls]();
            ++polls;
          },
      // A wait that goes on past the last state has missed the "1": stop it there.
      .abandonRequested = [&] { return polls > pollsNeeded; },
  };
  const MesherRunResult result = RunMesherAndWait(folder.path(), 1000, fake.Starter(), callbacks);

  EXPECT_EQ(fake.flagBytes, "0");
  ASSERT_TRUE(result.status.ok());
  EXPECT_FALSE(result.abandoned);
  EXPECT_EQ(polls, pollsNeeded);
}

TEST(RunMesherAndWait, EventsRunBeforeTheFirstPoll) {
  ScratchFolder folder;
  FakeStarter fake;
  int events = 0;
  const MesherRunResult result =
      RunMesherAndWait(folder.path(), 1000, fake.Starter(), CountingEvents(events));
  EXPECT_TRUE(result.status.ok());
  EXPECT_EQ(events, 1);
  EXPECT_EQ(folder.Read("wait.tmp"), "1");
}

TEST(RunMesherAndWait, CallerCanAbandonTheWait) {
  ScratchFolder folder;
  FakeStarter fake;
  fake.setFlag = false;
  int events = 0;
  const MesherRunResult result = RunMesherAndWait(
      folder.path(), 1000, fake.Starter(),
      {.runEvents = [&] { ++events; }, .abandonRequested = [&] { return events == 5; }});
  EXPECT_TRUE(result.status.ok());
  EXPECT_TRUE(result.abandoned);
  EXPECT_EQ(events, 5);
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
    if (c.blocked != nullptr) std::filesystem::create_directory(folder / c.blocked);
    FakeStarter fake;
    fake.startSucceeds = c.startSucceeds;
    int events = 0;
    const MesherRunResult result =
        RunMesherAndWait(folder.path(), 1000, fake.Starter(), CountingEvents(events));
    ASSERT_FALSE(result.status.ok());
    EXPECT_FALSE(result.abandoned);
    EXPECT_NE(result.status.message().find((folder / c.named).string()), std::string::npos)
        << result.status.message();
    EXPECT_EQ(fake.calls, c.starts);
    EXPECT_EQ(events, 0);
  }
}

}  // namespace
}  // namespace skyloom
