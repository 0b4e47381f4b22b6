// Best quality's colouring and culling of a mesh: colours fitted to the picture, then no more
// faces than the standard pipeline keeps, the ones dropped being those the render misses least.
#pragma once

#include <cstddef>

#include "mesh/plain_mesh.h"
#include "render/rgb_image.h"

namespace skyloom {

// The most faces Best quality keeps of `mesh` (vertices in place, colours not yet fitted): the
// fewer of the faces the plain colouring and culling would keep of this same mesh and
// `standardFaces`, the polygons of the standard pipeline's mesh of the picture at the same vertex
// count (see StandardMesh). So Best never has more polygons than either.
std::size_t BestFaceBudget(const RgbImage& picture, const PlainMesh& mesh,
                           std::size_t standardFaces);

// Fits the vertex colours to the picture (FitVertexColors) and drops the faces whose corners all
// came out black (CullBlackFaces). Then drops the faces whose blackening costs least: every face
// whose render lies further from the picture than black would, and more while over `faceBudget`.
// The cost of a face is what dropping it adds to the squared error of the render (RenderMesh)
// against the picture: over the pixels the renderer paints with it, the squared picture colour
// less the squared difference of the render from it. Dropping one face changes no other's cost,
// so the faces are chosen at once, the lowest costs, of equal ones the first, and removed as
// RemoveFaces removes. Every corner must name a vertex.
void FitColorsAndCull(const RgbImage& picture, std::size_t faceBudget, PlainMesh* mesh);

}  // namespace skyloom
