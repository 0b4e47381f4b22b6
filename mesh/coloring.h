// Vertex colouring from the picture and culling of all-black triangles.
#pragma once

#include "mesh/color_source.h"

namespace skyloom {

// A channel that reads below this is stored as 0, so near-black noise counts as black.
inline constexpr int kNoiseFloor = 4;

// Gives vertices 1..vertexCount the colour shown at their grid point's window point
// (kPreviewLeft + 10 x, kPreviewTop + 10 y): channels 2-4 red, green, blue after the noise floor,
// channels 5 and 6 = 255.
void ColorVertices(const ColorSource& colors);

// Removes every triangle whose three corners are black (red, green and blue all 0). Each removal
// moves the last triangle into the removed one's row and clears the last row, so the rows that
// stay, their order and faceCount are those of rescanning from the first row after every removal;
// the scan goes on from the same row instead, which gives the same rows in linear time.
// Every corner must name a vertex in 1..vertexCount (the reader guarantees it).
void CullBlackFaces();

}  // namespace skyloom
