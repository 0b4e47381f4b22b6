// What a picture's sky is like: its background level (a plane, so a gradient of light pollution
// is followed), the strength of its sensor noise, and whether it looks like a raw photograph.
#pragma once

#include <opencv2/core.hpp>

namespace skyloom::prepare {

struct Sky {
  // Background level of channel c (blue, green, red: OpenCV's order) at pixel (x, y):
  // plane[c][0] + plane[c][1] u + plane[c][2] v, where u and v run from -1 at the left and top
  // edges to +1 at the right and bottom ones.
  double plane[3][3] = {};
  // The plane's grey level (mean of the channels) at the picture's centre.
  double level = 0;
  // Standard deviation of the pixel noise, in levels, the mean over the channels.
  double noise = 0;
  // Root mean square distance of the tiles the plane was fitted to from it, in levels: small
  // for a sky, large where the darkest tiles are gas.
  double spread = 0;
  // Per channel, the level that 1% of the pixels lie under.
  double floor[3] = {};
  // Share of pixels whose grey lies within the noise of the plane: the sky's own share.
  double skyShare = 0;
  // Has the noise, or the lifted and widespread sky, of an unprepared photograph. A picture that
  // is not raw (a drawn or already retouched one) is left alone by every Auto strength.
  bool raw = false;

  double LevelAt(int channel, double u, double v) const {
    return plane[channel][0] + plane[channel][1] * u + plane[channel][2] * v;
  }
};

// Noise at or above this (levels) marks a photograph: the built-in pictures measure 0.25 to 0.5
// (0.7 saved as JPEG), the benchmark's photographed skies 1.2 and more.
inline constexpr double kRawNoise = 1.0;
// A sky at or above this level over at least kRawSkyShare of the picture marks a photograph too:
// a flat lifted background that nothing drawn has.
inline constexpr double kRawSkyLevel = 3;
inline constexpr double kRawSkyShare = 0.25;

// A plane whose tiles lie further from it than this (levels, root mean square) is not a sky: the
// darkest tiles are gas, and the picture is filled to its edges.
inline constexpr double kSkySpread = 4;

// Measures `bgr` (8-bit, three channels, at least 8 x 8 pixels).
Sky EstimateSky(const cv::Mat& bgr);

}  // namespace skyloom::prepare
