// A second account for tests of files that users share: commands run as the user nobody through
// setpriv, as a hostile local user would run them. Needs root (as CI runs).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace skyloom::testing {

inline constexpr uid_t kNobody = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// Runs `command` (a program found in PATH and its arguments) as nobody; true when it succeeded.
inline bool AsNobody(const std::vector<std::string>& command) {
  std::vector<std::string> words = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                    "--clear-groups", "--"};
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, "setpriv", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace skyloom::testing
