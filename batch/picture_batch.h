// Many pictures in one call: each converted in a private work folder of its own by one of a few
// worker skyloom-batch processes (see batch/worker.h), with a line per picture and a summary.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "batch/options.h"
#include "mesh/status.h"

namespace skyloom {

struct BatchPicture {
  std::string name;  // as given on the command line
  std::filesystem::path output;
};

// Decides where each picture of a batch goes, before anything runs: appends to `pictures`, in the
// order of options.pictures, options.outputFolder/<its file name without the last extension>.BTG.
// Writes no file. Fails as bad input, `pictures` then partly filled, with
//  - "\"A\" and \"B\" would both be saved as OUTPUT" for two pictures whose outputs have one name;
//  - "<role> and <role> are the same file" (CheckOutputsApart: links followed) for an output that
//    is a picture or another output, the roles being "PICTURE <name>", "the output <path>" and,
//    with options.savePrepared, "the prepared picture <savePrepared>/<base name>.png".
Status PlanOutputs(const Options& options, std::vector<BatchPicture>* pictures);

// Converts every picture of `options` into options.outputFolder/<base name>.BTG, running up to
// options.jobs workers at once, each converting one picture after another. Processes, not
// threads: the mesh tables and the token list are program-wide, and a worker that crashes takes
// only the picture it was converting with it (a new worker takes over the rest).
//  - Two pictures with the same base name would write one file: refused before anything runs
//    (usage, exit 2).
//  - One failure never stops the rest; the private folders are gone when this returns.
//  - Prints "[k/n] PICTURE: V vertices, P polygons" (or ": failed: why") as each one ends, then
//    the counts; the failures are listed again on stderr.
// Returns the exit status: 0 all converted, 1 any failed, 2 bad usage. Needs a QCoreApplication.
int ConvertPictures(const Options& options);

}  // namespace skyloom
