// Best-quality vertex colouring and culling: colours fitted to the picture over the triangles
// around each vertex, in place of the colour of the one point under it.
#pragma once

#include "mesh/color_source.h"

namespace skyloom {

// Gives vertices 1..vertexCount the least-squares colours of the mesh in FaceTable rows
// 1..faceCount against the picture as the preview shows it (see FitVertexColors): channels 2-4
// red, green, blue, whole numbers 0..255 after the noise floor, channels 5 and 6 = 255. Then
// culls: CullBlackFaces drops the triangles whose fitted corners are all black, and while more
// triangles remain than the plain colouring of the same mesh would keep (ColorVertices and
// CullBlackFaces), the dimmest one goes (the least largest corner sum of red, green and blue; of
// equal ones the last row), removed as CullBlackFaces removes. So Best never has more polygons
// than the standard pipeline would give the same mesh, and what it drops is nearly black.
void FitColorsAndCull(const ColorSource& colors);

}  // namespace skyloom
