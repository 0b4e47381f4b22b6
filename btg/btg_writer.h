// Writes the mesh in memory as a BTG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "mesh/status.h"

namespace skyloom {

// The BTG bytes of the current mesh tables: header, 24 zero bytes, vertices 1..vertexCount,
// polygons 1..faceCount (corners minus 1), then the trailer 4 bytes before the end of the polygon
// block. 140 + 40 V + 16 F bytes. Changes no table.
std::vector<std::uint8_t> EncodeBtgFile();

// Writes EncodeBtgFile() to `path`, used exactly as given. The bytes go to a temporary file in the
// same folder, which is then renamed over `path`: a failed write leaves any existing file whole
// and no temporary behind, and returns the reason. Changes no table.
Status WriteBtgFile(const std::filesystem::path& path);

}  // namespace skyloom
