// The shared sampling grid: 640 x 480 units over the preview, one unit being 10 twips.
#pragma once

#include <algorithm>
#include <cstdint>

namespace skyloom {

inline constexpr int kGridWidth = 640;
inline constexpr int kGridHeight = 480;
inline constexpr int kTwipsPerGridUnit = 10;

// The preview's place and size in the main window's client area, in twips. Nothing moves it.
inline constexpr int kPreviewLeft = 120;
inline constexpr int kPreviewTop = 480;
inline constexpr int kPreviewWidth = 6400;
inline constexpr int kPreviewHeight = 4800;

// The grid unit of a window coordinate in twips, counted from the preview's edge `origin`
// (kPreviewLeft or kPreviewTop), within 0..last: the pixel of the picture as stretched into the
// preview that the point shows. A point before the edge is at unit 0 whatever its floor, so
// whole-number division will do.
inline constexpr int GridUnit(int twips, int origin, int last) {
  const std::int64_t offset = std::int64_t{twips} - origin;
  if (offset < 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(offset / kTwipsPerGridUnit, last));
}

}  // namespace skyloom
