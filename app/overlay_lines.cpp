// The mesh overlay's one-pixel lines, drawn straight into an image's pixels.
#include "app/overlay_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace skyloom {

PixelLineDrawer::PixelLineDrawer(QImage& image, QRgb colour)
    : first_(reinterpret_cast<QRgb*>(image.bits())),
      stride_(image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb))),
      width_(std::min(image.width(), kMostPixels)),
      height_(std::min(image.height(), kMostPixels)),
      colour_(colour) {}

// One pixel for every step along the longer axis (x when both are as long), end points included,
// from the end with the lower coordinate on it. The other coordinate goes in 16.16 fixed point by
// the slope, truncated towards zero; a line rising along it starts half a step in, rounded up,
// and any other line at its first point. These are the raster engine's choices for a
// square-capped cosmetic pen, and the tests hold this to its pixels. Both axes are walked as
// steps through memory, so the loop is the same for either. 32 bits hold the fixed-point values,
// as no coordinate reaches kMostPixels.
void PixelLineDrawer::Draw(QPoint a, QPoint b) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const int along = alongX ? dx : dy;
  const int across = alongX ? dy : dx;
  const bool forward = along >= 0;
  const QPoint first = forward ? a : b;
  const int steps = forward ? along : -along;
  const std::int32_t rise = forward ? across : -across;
  const std::ptrdiff_t stepAlong = alongX ? 1 : stride_;
  const std::ptrdiff_t stepAcross = alongX ? stride_ : 1;
  const std::int32_t slope = steps == 0 ? 0 : rise * 65536 / steps;
  std::int32_t offset = slope > 0 ? (slope + 1) / 2 : 0;  // across, from `first`, in 16.16
  QRgb* pixel = Pixel(first.x(), first.y());
  for (int k = 0; k <= steps; ++k, pixel += stepAlong, offset += slope)
    pixel[(offset >> 16) * stepAcross] = colour_;
}

}  // namespace skyloom
