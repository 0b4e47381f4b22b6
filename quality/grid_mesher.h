// terra's mesher run in this process on the grid picture: the maps terra reads from temp.pgm and
// temp.ppm, made in memory, and its mesh as Skyloom reads it back from temp.obj.
#pragma once

#include <cstdint>
#include <functional>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"
#include "terra/height_map.h"
#include "terra/mesher.h"

namespace skyloom {

// The grey map terra reads from the temp.pgm of `picture`: 640 x 480, maximum 255, each point
// (red + green + blue) / 3 rounded down.
HeightMap GreyMapOf(const RgbImage& picture);

// The colour map terra reads from the temp.ppm of `picture`: its three channels, maximum 255.
HeightMap ColorMapOf(const RgbImage& picture);

// The vertex count terra makes of `vertexTarget` on the grid (its -p rule): rounded down, at least
// the four corners, at most the grid's points.
std::int64_t GridVertexCount(double vertexTarget);

// Asked between insertions; true stops the work.
using CancelCheck = std::function<bool()>;

// Inserts points until the mesh has `vertexCount` vertices or it is exact (every point a vertex at
// most), as Mesher::Run(vertexCount, 0) does; a mesher left part-way can be taken further.
// Asks `cancelled` (when set) every few hundred insertions; false when it stopped the run.
bool InsertUpTo(Mesher& mesher, std::int64_t vertexCount, const CancelCheck& cancelled = {});

// The mesh of `mesher` on `map` as read back from the temp.obj terra writes of it: its vertices
// in insertion order at their grid points, all black, and its triangles in the mesher's order.
PlainMesh PlainMeshOf(const HeightMap& map, const Mesher& mesher);

}  // namespace skyloom
