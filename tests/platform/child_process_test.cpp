// A child program on two pipes: what it reads and writes and how it ends, the descriptors it gets,
// starts that fail, ending it, and that no child is left running or as a zombie.
#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using namespace std::chrono_literals;
using testing::ScratchFolder;

// A child is given this long to do what the test asks of it.
constexpr auto kPatience = 20s;

// Everything the child writes, read until its output ends.
std::string ReadToEnd(ChildProcess& child) {
  std::string output;
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (child.ReadAvailable(&output) && std::chrono::steady_clock::now() < giveUp) {
    pollfd fd = {child.outputDescriptor(), POLLIN, 0};
    ::poll(&fd, 1, 10);
  }
  return output;
}

// Reads until the child has written `line` (with its line feed).
bool ReadUntil(ChildProcess& child, const std::string& line) {
  std::string output;
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (output.find(line + "\n") == std::string::npos) {
    if (!child.ReadAvailable(&output) || std::chrono::steady_clock::now() > giveUp) return false;
    pollfd fd = {child.outputDescriptor(), POLLIN, 0};
    ::poll(&fd, 1, 10);
  }
  return true;
}

// True once no process `pid` exists at all: it has ended and its exit has been collected.
bool Gone(pid_t pid) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (std::filesystem::exists("/proc/" + std::to_string(pid))) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::string Describe(const std::optional<ChildExit>& exit) {
  if (!exit) return "still running";
  return (exit->way == ChildExit::Way::kExited ? "exit " : "signal ") +
         std::to_string(exit->number);
}

TEST(ChildProcess, ReadsItsInputWritesItsOutputAndEndsAsItDid) {
  struct Case {
    const char* label;
    std::string program;
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    ChildExit exit;
  };
  const std::string bytes("one\0two\nthree", 13);
  const Case cases[] = {
      {"echoes", "/bin/cat", {}, bytes, bytes, {ChildExit::Way::kExited, 0}},
      {"counts", "/usr/bin/wc", {"-c"}, std::string(200000, 'x'), "200000\n", {}},
      {"exits with a status",
       "/bin/sh",
       {"-c", "echo bye; exit 3"},
       "",
       "bye\n",
       {ChildExit::Way::kExited, 3}},
      {"crashes",
       "/bin/sh",
       {"-c", "ulimit -c 0; echo so far; kill -SEGV $$"},
       "",
       "so far\n",
       {ChildExit::Way::kKilledBySignal, SIGSEGV}},
      {"arguments reach it as given",
       "/bin/sh",
       {"-c", "printf '[%s]' \"$@\"", "sh", "a b", "", "$HOME"},
       "",
       "[a b][][$HOME]",
       {}},
  };
  for (const Case& c : cases) {
    ChildProcess child;
    const Status started = child.Start(c.program, c.arguments);
    ASSERT_TRUE(started.ok()) << c.label << ": " << started.message();
    // wc's input is more than a pipe holds: the write waits while the child reads.
    EXPECT_TRUE(child.Write(c.input).ok()) << c.label;
    child.CloseInput();
    EXPECT_EQ(ReadToEnd(child), c.output) << c.label;
    EXPECT_EQ(Describe(child.Wait(kPatience)), Describe(c.exit)) << c.label;
    EXPECT_EQ(Describe(child.Wait(0ms)), Describe(c.exit)) << c.label << " (asked again)";
  }
}

TEST(ChildProcess, GetsOnlyItsPipesAndTheNullDeviceAsErrorOutput) {
  // A descriptor of this process that is not closed on exec must not reach the child.
  const int leaked = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(leaked, 0);
  ChildProcess child;
  // The shell's own descriptors, by what they lead to; one that is gone by the time readlink
  // runs (the folder read to expand the pattern) prints nothing.
  ASSERT_TRUE(child.Start("/bin/sh", {"-c", "readlink /proc/$$/fd/*; echo lost >&2"}).ok());
  child.CloseInput();
  const std::string output = ReadToEnd(child);
  ::close(leaked);
  std::istringstream lines(output);
  std::vector<std::string> targets;
  for (std::string line; std::getline(lines, line);) targets.push_back(line);
  ASSERT_EQ(targets.size(), 3u) << output;
  EXPECT_EQ(targets[0].rfind("pipe:", 0), 0u) << output;
  EXPECT_EQ(targets[1].rfind("pipe:", 0), 0u) << output;
  EXPECT_NE(targets[0], targets[1]) << output;
  EXPECT_EQ(targets[2], "/dev/null");
  EXPECT_EQ(Describe(child.Wait(kPatience)), "exit 0");
}

TEST(ChildProcess, AProgramThatCannotRunIsReportedAndNothingRuns) {
  ScratchFolder folder;
  folder.Write("not-executable", "#!/bin/sh\necho ran\n");
  struct Case {
    std::string program;
    std::string reason;
  };
  const Case cases[] = {
      {(folder / "missing").string(), "No such file or directory"},
      {(folder / "not-executable").string(), "Permission denied"},
      {folder.path().string(), "Permission denied"},
      {"sh", "No such file or directory"},  // a path, never looked up in PATH
  };
  for (const Case& c : cases) {
    ChildProcess child;
    const Status started = child.Start(c.program, {});
    EXPECT_FALSE(started.ok()) << c.program;
    EXPECT_EQ(started.message(), "Could not start " + c.program + ": " + c.reason);
    EXPECT_EQ(child.id(), -1) << c.program;
    EXPECT_FALSE(child.Wait(0ms)) << c.program;
  }
}

TEST(ChildProcess, TerminateAsksKillEnds) {
  // Ends when asked.
  ChildProcess asked;
  ASSERT_TRUE(asked.Start("/bin/sleep", {"60"}).ok());
  EXPECT_FALSE(asked.Wait(50ms)) << "a sleeping child ended by itself";
  asked.Terminate();
  EXPECT_EQ(Describe(asked.Wait(kPatience)), "signal " + std::to_string(SIGTERM));

  // Does not end when asked: the bounded wait gives up, and a kill ends it.
  ChildProcess deaf;
  ASSERT_TRUE(deaf.Start("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do :; done"}).ok());
  ASSERT_TRUE(ReadUntil(deaf, "ready"));
  deaf.Terminate();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(deaf.Wait(300ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  deaf.Kill();
  EXPECT_EQ(Describe(deaf.Wait(kPatience)), "signal " + std::to_string(SIGKILL));
  EXPECT_TRUE(Gone(deaf.id()));
}

// However a child's object ends, no process is left: not running, not as a zombie.
TEST(ChildProcess, NoChildOutlivesItsObject) {
  enum class End { kWaitedFor, kEndedUnwatched, kStillRunning };
  for (const End end : {End::kWaitedFor, End::kEndedUnwatched, End::kStillRunning}) {
    pid_t id = -1;
    {
      ChildProcess child;
      ASSERT_TRUE(child.Start("/bin/cat", {}).ok());
      id = child.id();
      if (end != End::kStillRunning) child.CloseInput();
      if (end == End::kWaitedFor) {
        ASSERT_TRUE(child.Wait(kPatience));
      }
      if (end == End::kEndedUnwatched) ReadToEnd(child);
    }
    EXPECT_TRUE(Gone(id)) << "end " << static_cast<int>(end);
  }
}

// Writing to a child that no longer reads fails, and this process lives on (SIGPIPE would end it).
TEST(ChildProcess, WritingToAChildThatStoppedReadingFails) {
  ChildProcess child;
  ASSERT_TRUE(child.Start("/bin/sh", {"-c", "exec 0<&-; echo closed; exec sleep 60"}).ok());
  ASSERT_TRUE(ReadUntil(child, "closed"));
  const Status written = child.Write("job");
  EXPECT_FALSE(written.ok());
  EXPECT_NE(written.message().find("Broken pipe"), std::string::npos) << written.message();
  child.CloseInput();
  EXPECT_FALSE(child.Write("job").ok());
  child.Kill();
  EXPECT_EQ(Describe(child.Wait(kPatience)), "signal " + std::to_string(SIGKILL));
}

}  // namespace
}  // namespace skyloom
