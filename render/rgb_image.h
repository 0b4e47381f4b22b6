// A picture on the grid: 640 x 480 pixels of 8-bit red, green and blue, row after row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/grid.h"

namespace skyloom {

// Pixel (x, y) is grid point (x, y): a vertex at grid point (x, y) lies on that pixel's centre.
// Bytes 3 (640 y + x) + 0, 1, 2 are its red, green and blue. A new image is black.
struct RgbImage {
  static constexpr int kWidth = kGridWidth;
  static constexpr int kHeight = kGridHeight;
  static constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 3;

  std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(kBytes, 0);

  std::uint8_t* Pixel(int x, int y) { return rgb.data() + 3 * (std::size_t{kWidth} * y + x); }
  const std::uint8_t* Pixel(int x, int y) const {
    return rgb.data() + 3 * (std::size_t{kWidth} * y + x);
  }

  bool operator==(const RgbImage&) const = default;
};

}  // namespace skyloom
