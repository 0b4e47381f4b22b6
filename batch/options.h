// The command line of skyloom-batch: what a call asks for, and the usage text.
#pragma once

#include <string>

namespace skyloom {

struct Options {
  double vertexTarget = 1000;
  bool redraw = false;
  std::string picture;
  std::string output;
};

struct ParsedCommandLine {
  enum class Outcome { kRun, kHelp, kUsageError };
  Outcome outcome = Outcome::kRun;
  Options options;    // complete when kRun
  std::string error;  // what was wrong, when kUsageError
};

// Reads argv[1..argc-1]. Options may come anywhere among the operands; "--" ends them.
// "-h" or "--help" anywhere asks for the usage text.
ParsedCommandLine ParseOptions(int argc, const char* const* argv);

// The text printed by --help, and after a usage error.
extern const char* const kUsage;

}  // namespace skyloom
