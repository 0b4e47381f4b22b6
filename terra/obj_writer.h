// Writes a mesh as OBJ text, atomically: a temporary file beside the target, then a rename.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "mesh/status.h"
#include "terra/height_map.h"

namespace skyloom {

// The file, byte for byte (whole numbers in decimal, fields separated by one space, every line
// ended by one LF):
//
//   | line        | fields                                                    |
//   |-------------|-----------------------------------------------------------|
//   | "v x y z"   | one per vertex in `vertices` order: column, row, height    |
//   | "f a b c"   | one per triangle: 1-based vertex numbers, counter-clockwise |
//   |             | as seen on the picture (y pointing down)                  |
//
// All vertex lines come before the face lines. `vertices` holds grid indices of `map`;
// `triangles` three 0-based vertex numbers per triangle. On failure the target is left as it was
// and no temporary file remains.
Status WriteObjFile(const std::filesystem::path& path, const HeightMap& map,
                    const std::vector<std::int32_t>& vertices,
                    const std::vector<std::int32_t>& triangles);

}  // namespace skyloom
