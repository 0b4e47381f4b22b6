// Many pictures in one call: each converted by a child skyloom-batch in a private work folder of
// its own, a few at a time, with a line per picture and a summary.
#pragma once

#include "batch/options.h"

namespace skyloom {

// Converts every picture of `options` into options.outputFolder/<base name>.BTG, running up to
// options.jobs children at once. Children, not threads: the mesh tables and the token list are
// program-wide, and a child that crashes or hangs takes no other picture with it.
//  - Two pictures with the same base name would write one file: refused before anything runs
//    (usage, exit 2).
//  - One failure never stops the rest; the private folders are gone when this returns.
//  - Prints "[k/n] PICTURE: V vertices, P polygons" (or ": failed: why") as each one ends, then
//    the counts; the failures are listed again on stderr.
// Returns the exit status: 0 all converted, 1 any failed, 2 bad usage. Needs a QCoreApplication.
int ConvertPictures(const Options& options);

}  // namespace skyloom
