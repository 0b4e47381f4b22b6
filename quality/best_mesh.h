// Best quality's colouring and culling of a mesh: colours fitted to the picture, then no more
// faces than the standard pipeline keeps, the ones dropped being those the render misses least.
#pragma once

#include <cstddef>
#include <vector>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"
#include "quality/standard_mesh.h"

namespace skyloom {

// The most faces Best quality keeps of `mesh` (vertices in place, colours not yet fitted): the
// faces the plain colouring and culling would keep of this same mesh, and no more than
// `standard` keeps when the standard pipeline's mesh, asked for as many vertices, has them. So
// Best never has more polygons than either at the same vertex count. A standard mesh that came
// out exact with fewer vertices (a picture whose grey levels hide what its colours show) says
// nothing about a triangulation of more: its count would cut `mesh` below what its own vertices
// need, so it bounds nothing then.
std::size_t BestFaceBudget(const RgbImage& picture, const PlainMesh& mesh, StandardCount standard);

// Moves the vertices of `mesh` to where its render comes closer to the picture (RelocateVertices),
// fits the vertex colours to the picture (FitVertexColors) and drops the faces whose corners all
// came out black (CullBlackFaces).
void ShapeAndFitColors(const RgbImage& picture, PlainMesh* mesh);

// Per face of a fitted mesh, what dropping it adds to the squared error of the render
// (RenderMesh) against the picture: over the pixels the renderer paints with it, the squared
// picture colour less the squared difference of the render from it. Below 0 for a face whose
// render lies further from the picture than black would. Every corner must name a vertex.
std::vector<double> BlackeningCosts(const RgbImage& picture, const PlainMesh& mesh);

// Drops the faces whose blackening costs least (`costs`, one per face, from BlackeningCosts):
// every face of negative cost, and more while over `faceBudget`. Dropping one face changes no
// other's cost, so the faces are chosen at once, the lowest costs, of equal ones the first, and
// removed as RemoveFaces removes.
void DropCheapestFaces(const std::vector<double>& costs, std::size_t faceBudget, PlainMesh* mesh);

// Best quality's shaping, colouring and culling of a mesh: ShapeAndFitColors, then
// DropCheapestFaces.
void ShapeFitAndCull(const RgbImage& picture, std::size_t faceBudget, PlainMesh* mesh);

}  // namespace skyloom
