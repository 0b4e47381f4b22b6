// skyloom-batch --show: an existing BTG file's figures and render, compared with a picture when
// one is given.
#pragma once

#include "batch/options.h"

namespace skyloom {

// Reads options.showFile without touching the mesh tables, writes the render files asked for and
// prints "Vertices: N", "Polygons: M", "File size: B bytes", with a picture (options.pictures[0])
// also "PSNR: ..." and "Mean error: ...", then a "Note: ..." line per note of the reader. Returns
// the exit status; a failure prints its message on stderr.
int ShowBtg(const Options& options);

}  // namespace skyloom
