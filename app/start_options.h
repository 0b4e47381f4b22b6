// The command line of skyloom: a file to open at start, or a question answered on standard output.
#pragma once

#include <string>
#include <vector>

namespace skyloom {

struct StartOptions {
  enum class Request { kStart, kHelp, kVersion, kUsageError };
  Request request = Request::kStart;
  // The file to open in the main window at start; empty: the splash, as without a command line.
  std::string file;
  // What was wrong, for kUsageError.
  std::string error;
};

// Reads the arguments after the program name (Qt's own options, such as -platform, already taken
// out): at most one FILE, "--" before a FILE that starts with "-". "-h", "--help" and "--version"
// before any "--" are answered whatever else the line holds.
StartOptions ParseStartOptions(const std::vector<std::string>& arguments);

// The text printed by --help, and after a usage error.
extern const char* const kStartUsage;

}  // namespace skyloom
