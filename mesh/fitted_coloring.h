// Best-quality vertex colouring: colours fitted to the picture over the triangles around each
// vertex, in place of the colour of the one point under it.
#pragma once

#include "mesh/color_source.h"

namespace skyloom {

// Gives vertices 1..vertexCount the least-squares colours of the mesh in FaceTable rows
// 1..faceCount against the picture as the preview shows it (see FitVertexColors): channels 2-4
// red, green, blue, whole numbers 0..255 after the noise floor, channels 5 and 6 = 255. Run it
// before CullBlackFaces, which then drops the triangles whose fitted corners are all black.
void FitColorVertices(const ColorSource& colors);

}  // namespace skyloom
