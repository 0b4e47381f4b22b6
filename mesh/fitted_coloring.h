// Best-quality vertex colouring and culling of the mesh tables: colours fitted to the picture over
// the triangles around each vertex, in place of the colour of the one point under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>

#include "mesh/color_source.h"
#include "render/rgb_image.h"

namespace skyloom {

// The polygons of the standard pipeline's mesh of a picture at a vertex count: what bounds Best's.
struct StandardPolygons {
  std::int64_t vertexCount = 0;
  std::size_t polygons = 0;
};

// Counts, on a second thread, the standard pipeline's polygons of `picture` (the grid picture, as
// SampleGridPicture gives it) at the vertex count terra makes of `vertexTarget` (StandardMesh
// made in memory). Generate BTG starts it before the mesher runs, with the picture its export
// sampled, so that the count is ready when the mesh is read.
std::future<StandardPolygons> CountStandardPolygons(RgbImage picture, double vertexTarget);

// Gives vertices 1..vertexCount the least-squares colours of the mesh in FaceTable rows
// 1..faceCount against the picture as the preview shows it, and culls (see the plain mesh's
// FitColorsAndCull): channels 2-4 red, green, blue, whole numbers 0..255,
// channels 5 and 6 = 255. The budget of faces is BestFaceBudget's: no more than the plain
// colouring of the same mesh would keep (ColorVertices and CullBlackFaces), and no more than the
// standard pipeline keeps at the same vertex count (its mesh made in memory, StandardMesh), so
// Best never has more polygons than Generate BTG would give the same picture in the standard way.
// That count is taken from `standard` when it is given and counted at the tables' vertex count,
// else counted here beside the fit. The tables are rewritten whole (ReplaceMeshTables); vertex
// rows and their order stay.
void FitColorsAndCull(const ColorSource& colors, std::future<StandardPolygons>* standard = nullptr);

}  // namespace skyloom
