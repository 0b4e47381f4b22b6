// A picture of any size as plain values: 8-bit red, green and blue, row after row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skyloom {

// Bytes 3 (width y + x) + 0, 1, 2 are pixel (x, y)'s red, green and blue; (0, 0) is the top-left
// corner. A picture made with a size is black; the default one is empty (0 x 0).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Picture() = default;
  Picture(int pictureWidth, int pictureHeight)
      : width(pictureWidth),
        height(pictureHeight),
        rgb(std::size_t{3} * pictureWidth * pictureHeight, 0) {}

  bool empty() const { return width <= 0 || height <= 0; }
  std::uint8_t* Pixel(int x, int y) { return rgb.data() + 3 * (std::size_t(width) * y + x); }
  const std::uint8_t* Pixel(int x, int y) const {
    return rgb.data() + 3 * (std::size_t(width) * y + x);
  }

  bool operator==(const Picture&) const = default;
};

}  // namespace skyloom
