// The mesh overlay's one-pixel lines, drawn straight into an image's pixels.
#pragma once

#include <QImage>
#include <QPoint>
#include <cstddef>

namespace skyloom {

// Draws solid one-pixel lines between whole-pixel points into an RGB32 or ARGB32 image of device
// pixel ratio 1: the pixels that QPainter's raster engine fills for a cosmetic pen, without its
// cost per line (a mesh overlay has some 180000 lines of a few pixels each).
class PixelLineDrawer {
 public:
  PixelLineDrawer(QImage& image, QRgb colour);

  // Whether a point is a pixel of the image, and within the first kMostPixels of both axes:
  // Draw takes lines between two such points only.
  bool Contains(QPoint point) const {
    return point.x() >= 0 && point.y() >= 0 && point.x() < width_ && point.y() < height_;
  }

  // The line from a to b, both contained.
  void Draw(QPoint a, QPoint b);

 private:
  static constexpr int kMostPixels = 1 << 15;

  QRgb* Pixel(int x, int y) const { return first_ + static_cast<std::ptrdiff_t>(y) * stride_ + x; }

  QRgb* first_;
  std::ptrdiff_t stride_;  // pixels from one line of the image to the next
  int width_;
  int height_;
  QRgb colour_;
};

}  // namespace skyloom
