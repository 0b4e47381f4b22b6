// Whether a process started by a test still runs, read from /proc.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/scratch_folder.h"

namespace skyloom::testing {

// True while process `pid` exists and has not ended (a zombie has ended).
inline bool ProcessRunning(int pid) {
  const std::string stat = ScratchFolder::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(") ");
  return state != std::string::npos && stat[state + 2] != 'Z';
}

// Waits until process `pid` has ended; false when it still runs after a few seconds. A killed
// process has closed its files a moment before the system counts it as ended.
inline bool ProcessEnds(int pid) {
  constexpr auto kPatience = std::chrono::seconds(5);
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (ProcessRunning(pid)) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace skyloom::testing
