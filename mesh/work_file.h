// Writing the work files of the program folder (temp.pgm, temp.bat, wait.tmp).
#pragma once

#include <filesystem>
#include <string_view>

#include "mesh/status.h"

namespace skyloom {

// Creates `file` anew (an older file of that name is replaced whole), writes `bytes` in one go
// and closes it. A failure to create, write or close returns an error naming the file and why.
Status WriteWorkFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace skyloom
