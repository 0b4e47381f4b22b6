// What saving an output file (a BTG file) needs from the operating system: the safe replacing
// save. platform/safe_save implements it for the programs (SystemOutputFiles); tests may stand in
// for it.
#pragma once

#include <filesystem>
#include <string_view>

#include "mesh/status.h"

namespace skyloom {

class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // Saves `bytes` as the file `path`, used exactly as given, replacing any regular file there
  // through a temporary file renamed into place: a failure at any step leaves any existing file
  // whole and returns "<path>: <reason in words>". The whole contract is WriteOutputFile's, in
  // platform/safe_save.h.
  virtual Status Save(const std::filesystem::path& path, std::string_view bytes) = 0;
};

}  // namespace skyloom
