// The shared sampling grid: 640 x 480 units over the preview, one unit being 10 twips.
#pragma once

namespace skyloom {

inline constexpr int kGridWidth = 640;
inline constexpr int kGridHeight = 480;
inline constexpr int kTwipsPerGridUnit = 10;

// The preview's place and size in the main window's client area, in twips. Nothing moves it.
inline constexpr int kPreviewLeft = 120;
inline constexpr int kPreviewTop = 480;
inline constexpr int kPreviewWidth = 6400;
inline constexpr int kPreviewHeight = 4800;

}  // namespace skyloom
