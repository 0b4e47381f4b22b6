// Vertex colouring from the picture and culling of all-black faces, over a plain mesh. The
// commands apply them to the program-wide tables through one copy (see pipeline/table_coloring.h).
#pragma once

#include <vector>

#include "mesh/color_source.h"
#include "mesh/plain_mesh.h"

namespace skyloom {

// A channel that reads below this is stored as 0, so near-black noise counts as black.
inline constexpr int kNoiseFloor = 4;

// Gives every vertex, in order, the colour shown at its grid point's window point
// (kPreviewLeft + 10 x, kPreviewTop + 10 y), each channel below the noise floor made 0.
void ColorVertices(const ColorSource& colors, PlainMesh* mesh);

// Removes the faces whose index is marked in `drop` (one entry per face) as the tables remove
// triangles, scanning from the first face: a removed face's place takes the last face, which is
// looked at next. The faces that stay and their order are those of rescanning from the first face
// after every removal, in linear time.
void RemoveFaces(const std::vector<bool>& drop, PlainMesh* mesh);

// Removes every face whose three corners are black (red, green and blue all 0), as RemoveFaces
// removes. Every corner must name a vertex (the temp.obj and BTG readers guarantee it).
void CullBlackFaces(PlainMesh* mesh);

}  // namespace skyloom
