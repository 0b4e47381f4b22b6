// A signal that a program does not act on, because it is stuck where none is looked at, still
// ends it; one that it acts on leaves the ending to it.
#include "batch/interrupt_watch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

namespace skyloom {
namespace {

// Starts a child that installs a watch with `grace` and then runs `body`; sends it SIGTERM once
// its watch lives and returns its wait status (none if it has not ended within 20 s).
template <typename Body>
std::optional<int> TerminatedChild(std::chrono::milliseconds grace, Body body) {
  int ready[2];
  if (::pipe(ready) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    const InterruptWatch watch({}, grace);
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(90);
    body();
    ::_exit(91);
  }
  char byte = 0;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ::close(ready[1]);
  if (started) ::kill(child, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

TEST(InterruptWatchTest, AProgramStuckAfterASignalIsEndedByItOnceTheGraceIsOver) {
  const std::optional<int> stuck = TerminatedChild(std::chrono::milliseconds(200), [] {
    for (;;) ::pause();  // never looks at the signal
  });
  ASSERT_TRUE(stuck.has_value()) << "the stuck program runs on";
  EXPECT_TRUE(WIFSIGNALED(*stuck) && WTERMSIG(*stuck) == SIGTERM) << *stuck;
}

TEST(InterruptWatchTest, AProgramThatActsOnTheSignalEndsItsOwnWay) {
  const std::optional<int> acting = TerminatedChild(kInterruptGrace, [] {
    // Told by the flag, as a conversion is between its steps.
    while (InterruptWatch::Received() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::_exit(7);
  });
  ASSERT_TRUE(acting.has_value());
  EXPECT_TRUE(WIFEXITED(*acting) && WEXITSTATUS(*acting) == 7) << *acting;
}

}  // namespace
}  // namespace skyloom
