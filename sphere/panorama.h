// Every direction's colour as seen from the centre of the sphere, laid out as an equirectangular
// panorama that 360-degree viewers open: its columns and rows run as the picture's x and y, so
// its middle column faces yaw 0 and its top row is the top pole.
#pragma once

#include "mesh/picture.h"
#include "mesh/plain_mesh.h"
#include "mesh/status.h"

namespace skyloom {

inline constexpr int kDefaultPanoramaWidth = 2048;

// A panorama of width x width / 2 pixels (width even, at least 2). Pixel (i, j) shows the
// direction of grid point ((i + 0.5) 640 / width, (j + 0.5) 480 / (width / 2)), its colour that of
// the face whose flat triangle that direction meets (faces in order, later over earlier, as in
// RenderView); black where none does. Fails with OutOfMemory(width, width / 2, "panorama") when
// memory runs out, and with TooMuchCoverage(width, width / 2, "panorama") when its DrawingBudget
// runs out.
Result<Picture> RenderPanorama(const PlainMesh& mesh, int width = kDefaultPanoramaWidth);

}  // namespace skyloom
