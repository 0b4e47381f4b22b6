// The command line of skyloom-batch: what a call asks for, and the usage text.
#pragma once

#include <string>
#include <vector>

#include "pipeline/conversion.h"
#include "pipeline/mesh_views.h"
#include "prepare/prepare_settings.h"

namespace skyloom {

struct Options {
  int vertexTarget = 1000;
  bool redraw = false;
  bool bestQuality = false;  // --quality best: the window's Best Quality
  // Bound on the wait for the mesher: generous, as a 30000-vertex mesh of a large picture takes
  // seconds on a slow machine; it only ends runs that would otherwise never end.
  int timeoutSeconds = 600;
  int jobs = 1;                       // pictures converted at once, with an output folder
  std::string outputFolder;           // -o: every picture to outputFolder/<base name>.BTG
  std::string workFolder;             // work files and programs here instead of the program folder
  std::vector<std::string> pictures;  // one, unless outputFolder is set; none or one with showFile
  std::string output;                 // the output file, when outputFolder is not set
  std::string renderPng;              // --render: the mesh's render as a PNG file
  std::string errorsPng;              // --errors: its error heat map against the picture
  SphereFiles sphereFiles;            // --game-view, --look, --fov, --size and --panorama
  bool viewShaped = false;            // --look, --fov or --size was given
  std::string showFile;               // --show: an existing BTG file to inspect, instead of meshing
  bool verbose = false;               // --verbose: say where the work files go when not beside us
  bool prepare = false;               // --prepare: the picture is prepared before it is meshed
  PrepareSettings preparation;        // its steps, when prepare
  // --save-prepared: the prepared picture as a PNG file; with -o (and for a worker) the folder
  // that takes each picture's, named as its BTG file with .png in place of .BTG.
  std::string savePrepared;
  // --worker PID: serve the jobs of the batch PID, this process's parent, on standard input, and
  // end with it (internal); 0 otherwise.
  int workerOf = 0;
};

struct ParsedCommandLine {
  enum class Outcome { kRun, kHelp, kVersion, kUsageError };
  Outcome outcome = Outcome::kRun;
  Options options;    // complete when kRun
  std::string error;  // what was wrong, when kUsageError
};

// Reads argv[1..argc-1]. Options may come anywhere among the operands; "--" ends them.
// "-h" or "--help" asks for the usage text, "--version" for the version, wherever they stand
// before a "--". Every value is checked here, so a call with a bad one is refused before
// anything runs.
ParsedCommandLine ParseOptions(int argc, const char* const* argv);

// The text printed by --help.
extern const char* const kUsage;

// The line printed after a usage error's message, in place of the usage: where to find it.
extern const char* const kTryHelp;

// An option that skyloom-batch offers: its name and the name of its value ("" for a flag).
struct OfferedOption {
  std::string name;
  std::string valueName;
};

// The options ParseOptions takes from users, in the order of its table, then -h, --help and
// --version; not the internal --worker. The usage, the manual page and the bash completion offer
// these and no others.
std::vector<OfferedOption> OfferedOptions();

// The conversion `options` ask for, made once per process: the first picture to the output, in
// options.workFolder (empty: the caller chooses one). A worker sets each job's picture, output,
// work folder and prepared-picture file in a copy.
ConversionRequest RequestOf(const Options& options);

}  // namespace skyloom
