// Vertex colours fitted to a picture: the colours whose linear interpolation over the triangles
// comes closest to the picture in the sum of squared differences over every pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace skyloom {

// A picture of width x height pixels, row by row from the top, three bytes (red, green, blue) a
// pixel: pixel (x, y) starts at rgb[3 * (y * width + x)].
struct RgbPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* At(std::int32_t x, std::int32_t y) const {
    return rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
  }
};

// A mesh vertex on the picture's pixel grid: pixel (x, y) lies at the point (x, y).
struct FitVertex {
  std::int32_t x;
  std::int32_t y;
};

using FitTriangle = std::array<std::int32_t, 3>;  // 0-based vertex numbers, either turn
using FitColor = std::array<std::uint8_t, 3>;     // red, green, blue

// Every channel below this after fitting becomes 0, as the plain colouring does, so that faint
// fitted noise in black regions counts as black and its triangles can be culled.
inline constexpr int kFitNoiseFloor = 4;

// The colour of each vertex, in the order given, that minimises the sum over every pixel covered by
// the triangles of |interpolated colour - pixel colour|^2, each channel apart; then rounded,
// clamped to 0..255 and put through the noise floor. A pixel on a side shared by two triangles
// counts once (both give it the same colour). A vertex whose triangles cover no pixel, or that no
// triangle names, keeps the colour of the pixel under it: a tiny pull towards that colour makes the
// system solvable and moves the others by far less than one level. Vertices must lie on the
// picture; triangles name vertices in range (degenerate ones are skipped).
std::vector<FitColor> FitVertexColors(const RgbPicture& picture,
                                      const std::vector<FitVertex>& vertices,
                                      const std::vector<FitTriangle>& triangles);

}  // namespace skyloom
