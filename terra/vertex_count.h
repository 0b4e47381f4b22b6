// How many vertices the mesher places for a vertex target (its -p rule), for terra and for the
// meshes made in memory.
#pragma once

#include <cstdint>

namespace skyloom {

// The number of vertices to place: `points` rounded down, raised to the 4 corners and capped at
// the map's point count.
std::int64_t VertexTarget(double points, std::int64_t pointCount);

}  // namespace skyloom
