// The mesher's command line: terra [-p POINTS] [-e ERROR] [-o FILE TYPE]... [--stats] INPUT.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "mesh/status.h"

namespace skyloom {

struct CommandLine {
  // The vertex target as given; without -p, as many as the map has points.
  double points = std::numeric_limits<double>::infinity();
  // Insertion stops once no point's error exceeds this.
  double maxError = 0.0;
  // The files to write, each of the type "obj".
  std::vector<std::string> outputs;
  std::string input;
  // Print the mesh's counts, errors and the time taken on standard output.
  bool stats = false;
};

// The one-line summary of the options, for messages.
inline constexpr const char* kUsage =
    "usage: terra [-p POINTS] [-e ERROR] [-o FILE obj]... [--stats] INPUT";

// Reads the arguments after the program name. Options may come in any order.
Status ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* commandLine);

}  // namespace skyloom
