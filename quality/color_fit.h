// Vertex colours fitted to a picture: the colours whose linear blend over the triangles comes
// closest to the picture in the sum of squared differences over every pixel.
#pragma once

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"

namespace skyloom {

// Sets the red, green and blue of every vertex of `mesh` to the colours that minimise the sum over
// every pixel covered by the faces of |blended colour - pixel colour|^2, each channel apart (the
// blend is the renderer's: barycentric weights at the pixel centre, which is grid point (x, y));
// then rounded and clamped to 0..255. Faint colours stay: which faces a fitted mesh drops is told
// by what each adds to the render (see BlackeningCosts), not by a floor. A pixel on a side shared
// by two faces counts once (both give it the same colour). A vertex whose faces cover no pixel, or
// that no face names, keeps the colour of the pixel under it: a tiny pull towards that colour makes
// the system solvable and moves the others by far less than one level. A vertex off the grid is
// fitted at the nearest grid point; faces naming no vertex, and faces without area, are skipped.
void FitVertexColors(const RgbImage& picture, PlainMesh* mesh);

}  // namespace skyloom
