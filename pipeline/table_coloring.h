// Colouring and culling of the program-wide mesh tables: the mesh copied out once as a plain mesh,
// coloured and culled by the standard rules (mesh/coloring.h) or by Best quality's fit
// (quality/best_mesh.h), and copied back once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>

#include "mesh/color_source.h"
#include "mesh/rgb_image.h"
#include "mesh/status.h"
#include "quality/standard_mesh.h"

namespace skyloom {

// Standard: the grey height map, each vertex coloured by the point under it. Best: a colour map
// meshed by colour error (temp.ppm in place of temp.pgm), the vertices moved to grid points that
// serve the picture better and the vertex colours fitted to the picture by least squares; the same
// tables, records and limits.
enum class MeshQuality { kStandard, kBest };

// The standard pipeline's mesh of a picture asked for `vertexCount` vertices, counted: what bounds
// Best's polygons.
struct StandardPolygons {
  std::int64_t vertexCount = 0;
  StandardCount count;
};

// Counts, on a second thread (or, where none can be started, when the count is asked for), the
// standard pipeline's polygons of `picture` (the grid picture, as SampleGridPicture gives it) at
// the vertex count terra makes of `vertexTarget` (StandardMesh made in memory). Generate BTG starts
// it before the mesher runs, with the picture its export sampled, so that the count is ready when
// the mesh is read.
std::future<StandardPolygons> CountStandardPolygons(RgbImage picture, double vertexTarget);

// Colours vertices 1..vertexCount from `colors`, the picture as the preview shows it, and culls
// FaceTable rows 1..faceCount; channels 5 and 6 of every vertex become 255, vertex rows and their
// order stay, and vacated face rows are cleared. The tables end as colouring and culling them in
// place would leave them (Best: with the vertices' grid points moved).
//  Standard: ColorVertices (each vertex reads its own window point), then CullBlackFaces.
//  Best: the vertices moved (RelocateVertices: still on grid points, corners kept, no face folded),
//  the colours fitted by least squares, then the faces whose loss the render misses least
//  dropped down to BestFaceBudget's budget: no more faces than the standard colouring of the same
//  mesh keeps, and no more than the standard pipeline keeps at the same vertex count (its mesh
//  made in memory, StandardMesh), so Best never has more polygons than Generate BTG would give the
//  same picture in the standard way with as many vertices. That count is taken from `standard` when
//  it is given and counted at the tables' vertex count, else counted here beside the fit.
// When memory runs out on the way, the tables stay as they were and the status says so.
Status ColorAndCullTables(const ColorSource& colors, MeshQuality quality,
                          std::future<StandardPolygons>* standard = nullptr);

}  // namespace skyloom
