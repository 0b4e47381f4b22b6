// The files of one call told apart before anything runs, so that no output overwrites a picture
// or BTG file the call reads, or another output of the same call.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"
#include "mesh/status.h"

namespace skyloom {

// A file named on the command line, with what the call does with it for messages ("PICTURE
// nebula.png", "--render PNG render.png").
struct CallFile {
  std::string name;  // as given
  std::string role;  // how the message names it
};

// Ok when every output is a file of its own; otherwise bad input, "<role> and <role> are the same
// file", naming the first output found to be an input or an earlier output. Files are compared as
// the system knows them (device and inode, links followed), not by name.
Status CheckOutputsApart(const std::vector<CallFile>& inputs, const std::vector<CallFile>& outputs);

// The same for a call of one picture or of --show: PICTURE and FILE.BTG against OUTPUT and the
// --render and --errors files.
Status CheckOutputsApart(const Options& options);

}  // namespace skyloom
