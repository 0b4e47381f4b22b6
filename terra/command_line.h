// The mesher's command line: terra [-p POINTS] [-e ERROR] [-o FILE TYPE]... [--stats] INPUT.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "mesh/status.h"

namespace skyloom {

struct CommandLine {
  // What the line asks for: a mesh, or (-h, --help or --version anywhere on the line) a text on
  // standard output and nothing else.
  enum class Request { kMesh, kHelp, kVersion };
  Request request = Request::kMesh;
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

// The text of --help, after kUsage.
inline constexpr const char* kHelp =
    "  Places the vertices of a triangle mesh over the height map INPUT (PGM: P2 or P5; or a\n"
    "  colour map, PPM: P3 or P6) by greedy insertion and writes the mesh as OBJ text.\n"
    "  -p POINTS    the vertices to place (default: every point of the map)\n"
    "  -e ERROR     stop once no point's error exceeds ERROR (default 0)\n"
    "  -o FILE obj  write the mesh to FILE; may be given more than once\n"
    "  --stats      print the mesh's counts, errors and times\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "Exit status: 0 written; 1 bad input or a file that could not be written; 2 bad usage.\n";

// Reads the arguments after the program name. Options may come in any order. -h, --help and
// --version are answered whatever else the line holds.
Status ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* commandLine);

}  // namespace skyloom
