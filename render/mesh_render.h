// Draws a mesh as the game shades it: every triangle filled with its corner colours blended
// linearly, on the 640 x 480 grid.
//
// Pixel (x, y) is grid point (x, y), so a vertex lies exactly on a pixel centre. A triangle paints
// the pixels it covers under the top-left rule of the triangle walk (render/triangle_walk.h): a
// triangulation paints every pixel it covers exactly once, and a mesh over the whole grid (corners
// (0, 0) and (639, 479)) paints every pixel, its last column and row included. The colour of a
// pixel is each channel of its corners weighted by the barycentric coordinates of the pixel
// centre, rounded to the nearest whole value (halves up), computed exactly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"

namespace skyloom {

// Vertices with a coordinate of this size or more (either sign) make their triangles draw nothing:
// it keeps the exact colour arithmetic within 31 bits (511 times twice the area of a triangle
// inside a 2048-unit square). The grid itself spans 640 x 480.
inline constexpr int kRenderCoordinateLimit = 1024;

// Clears `image` to black and draws the faces in order (a later face paints over an earlier one
// where they overlap; a triangulation has no overlaps). Faces whose corners do not name a vertex,
// or that have no area, draw nothing. Vertex colours are clamped to 0..255 first. Triangles of
// either winding are drawn; parts off the grid are clipped.
void RenderMesh(std::span<const PlainVertex> vertices, std::span<const PlainFace> faces,
                RgbImage* image);

inline void RenderMesh(const PlainMesh& mesh, RgbImage* image) {
  RenderMesh(mesh.vertices, mesh.faces, image);
}

// As RenderMesh, and sets `owners` to one entry per pixel, row after row: the number (0-based) of
// the face that painted the pixel last, -1 where none did.
void RenderMesh(std::span<const PlainVertex> vertices, std::span<const PlainFace> faces,
                RgbImage* image, std::vector<std::int32_t>* owners);

}  // namespace skyloom
