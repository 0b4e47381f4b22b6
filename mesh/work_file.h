// Writing the work files of the program folder (temp.pgm, temp.bat, wait.tmp).
#pragma once

#include <filesystem>
#include <string_view>

#include "mesh/status.h"

namespace skyloom {

// Makes `bytes` the whole of `file`: a missing file is created, an older one written over and cut
// to the new length. A failure to create, write or close returns an error naming the file and
// why.
Status WriteWorkFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace skyloom
