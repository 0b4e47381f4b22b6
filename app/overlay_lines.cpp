// The mesh overlay's one-pixel lines, drawn straight into an image's pixels.
#include "app/overlay_lines.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace skyloom {

PixelLineDrawer::PixelLineDrawer(QImage& image, QRgb colour)
    : first_(reinterpret_cast<QRgb*>(image.bits())),
      stride_(image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb))),
      width_(image.width()),
      height_(image.height()),
      colour_(colour) {}

// One pixel for every step along the longer axis (x when both are as long), end points included.
// The other coordinate goes in 16.16 fixed point by the slope, truncated towards zero; a line
// rising along it starts half a step in, rounded up, and any other line at its first point. These
// are the raster engine's choices for a square-capped cosmetic pen, and the tests hold this to
// its pixels.
void PixelLineDrawer::Draw(QPoint a, QPoint b) {
  if (a == b) {
    *Pixel(a.x(), a.y()) = colour_;
    return;
  }
  const bool alongX = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
  int u1 = alongX ? a.x() : a.y(), v1 = alongX ? a.y() : a.x();
  int u2 = alongX ? b.x() : b.y(), v2 = alongX ? b.y() : b.x();
  if (u1 > u2) {
    std::swap(u1, u2);
    std::swap(v1, v2);
  }
  const std::int64_t step = (std::int64_t{v2 - v1} << 16) / (u2 - u1);
  std::int64_t v = (std::int64_t{v1} << 16) + (step > 0 ? (step + 1) / 2 : 0);
  for (int u = u1; u <= u2; ++u, v += step) {
    const int w = static_cast<int>(v >> 16);
    *(alongX ? Pixel(u, w) : Pixel(w, u)) = colour_;
  }
}

}  // namespace skyloom
