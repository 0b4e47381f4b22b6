// An RGB image of any size, such as a view of the sphere or a panorama: 8-bit red, green and blue,
// row after row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skyloom {

// Bytes 3 (width y + x) + 0, 1, 2 are the red, green and blue of pixel (x, y), rows top to bottom.
// A new image is black.
struct RgbBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  RgbBitmap() = default;
  RgbBitmap(int w, int h) : width(w), height(h), rgb(std::size_t{3} * w * h, 0) {}

  std::uint8_t* Pixel(int x, int y) { return rgb.data() + 3 * (std::size_t{1} * width * y + x); }
  const std::uint8_t* Pixel(int x, int y) const {
    return rgb.data() + 3 * (std::size_t{1} * width * y + x);
  }
};

}  // namespace skyloom
