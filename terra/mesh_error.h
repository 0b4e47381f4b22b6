// How far a mesh lies from its height map, over every grid point.
#pragma once

#include <cstdint>
#include <vector>

#include "terra/height_map.h"

namespace skyloom {

struct MeshError {
  double largest = 0.0;  // the largest |height - surface| at any grid point
  double rms = 0.0;      // the root mean square of that difference over all grid points
};

// `vertices` holds grid indices of `map`, `triangles` three 0-based vertex numbers per triangle,
// counter-clockwise on the picture, covering the grid. The surface at a point is the plane of the
// triangle that holds it.
MeshError MeasureMeshError(const HeightMap& map, const std::vector<std::int32_t>& vertices,
                           const std::vector<std::int32_t>& triangles);

}  // namespace skyloom
