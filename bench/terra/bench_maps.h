// The two 640 x 480 maps the mesher is measured on: a smooth nebula on black and a detailed noise.
#pragma once

#include <string>

#include "terra/height_map.h"

namespace skyloom::bench {

// Soft glowing clouds with faint structure, on a black sky: large exact areas and slow gradients.
HeightMap NebulaMap();

// Fractal value noise down to 2-pixel detail over the whole range 0..255: error everywhere.
HeightMap NoiseMap();

// The map in Skyloom's own temp.pgm layout: P2, all values on one line, each followed by a space.
std::string SkyloomPgm(const HeightMap& map);

// The map as binary P5, one byte per value (both maps have the maximum 255).
std::string BinaryPgm(const HeightMap& map);

}  // namespace skyloom::bench
