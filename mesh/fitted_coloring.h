// Best-quality vertex colouring and culling of the mesh tables: colours fitted to the picture over
// the triangles around each vertex, in place of the colour of the one point under it.
#pragma once

#include "mesh/color_source.h"

namespace skyloom {

// Gives vertices 1..vertexCount the least-squares colours of the mesh in FaceTable rows
// 1..faceCount against the picture as the preview shows it, and culls (see the plain mesh's
// FitColorsAndCull): channels 2-4 red, green, blue, whole numbers 0..255 after the noise floor,
// channels 5 and 6 = 255. The budget of faces is BestFaceBudget's: no more than the plain
// colouring of the same mesh would keep (ColorVertices and CullBlackFaces), and no more than the
// standard pipeline keeps at the same vertex count (its mesh made in memory, StandardMesh), so
// Best never has more polygons than Generate BTG would give the same picture in the standard way.
// The tables are rewritten whole (ReplaceMeshTables); vertex rows and their order stay.
void FitColorsAndCull(const ColorSource& colors);

}  // namespace skyloom
