// A picture on the grid: 640 x 480 pixels of 8-bit red, green and blue, row after row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/color_source.h"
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

// An RgbImage read as the picture stretched into the preview: window point (twipX, twipY) shows
// pixel (GridUnit(twipX, kPreviewLeft, 639), GridUnit(twipY, kPreviewTop, 479)), so a vertex reads
// the pixel under its grid point, and one off the grid the nearest edge pixel. The image must
// outlive the source.
class RgbImageColors : public ColorSource {
 public:
  explicit RgbImageColors(const RgbImage& image) : image_(image) {}
  ColorValue ColorAt(int twipX, int twipY) const override {
    const std::uint8_t* pixel = image_.Pixel(GridUnit(twipX, kPreviewLeft, kGridWidth - 1),
                                             GridUnit(twipY, kPreviewTop, kGridHeight - 1));
    return MakeColorValue(pixel[0], pixel[1], pixel[2]);
  }

 private:
  const RgbImage& image_;
};

}  // namespace skyloom
