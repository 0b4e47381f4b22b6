// What a picture's sky is like: its background (a smooth surface per channel, so that a curved
// glow of light pollution and a colour cast are followed), the darkening of its corners by
// vignetting, the strength of its sensor noise, and whether it looks like a raw photograph.
#pragma once

#include <opencv2/core.hpp>

namespace skyloom::prepare {

// The background surface of a channel is a polynomial of degree at most kSurfaceDegree in u and
// v, which run from -1 at the left and top edges to +1 at the right and bottom ones; its terms
// rise in degree, each degree's from the highest power of u down:
//   1, u, v, u², u v, v², u³, u² v, u v², v³, u⁴, ...
inline constexpr int kSurfaceDegree = 3;
inline constexpr int kSurfaceTerms = (kSurfaceDegree + 1) * (kSurfaceDegree + 2) / 2;

struct Sky {
  // Background level of channel c (blue, green, red: OpenCV's order): the terms above weighted by
  // surface[c].
  double surface[3][kSurfaceTerms] = {};
  // The surface's grey level (mean of the channels) at the picture's centre.
  double level = 0;
  // The mean grey of the darkest tiles of the picture (three in ten): how far the sky is lifted
  // where it is darkest.
  double lift = 0;
  // How far the surface's grey rises from its lowest to its highest point over the picture.
  double rise = 0;
  // Share of the light the corners lose to vignetting, against the centre (0: none found). The
  // fall-off is radial: 1 - vignetting r², r the distance from the centre over the half diagonal.
  double vignetting = 0;
  // Standard deviation of the pixel noise, in levels, the mean over the channels.
  double noise = 0;
  // Root mean square distance of the tiles the surface was fitted to from it, in levels: small
  // for a sky, large where the darkest tiles are gas.
  double spread = 0;
  // Per channel, the level that 1% of the pixels lie under.
  double floor[3] = {};
  // Share of pixels whose grey lies within the noise of the surface: the sky's own share.
  double skyShare = 0;
  // Has the noise, or the lifted and widespread sky, of an unprepared photograph. A picture that
  // is not raw (a drawn or already retouched one) is left alone by every Auto strength.
  bool raw = false;

  double LevelAt(int channel, double u, double v) const;
};

// Noise at or above this (levels) marks a photograph: the built-in pictures measure 0.25 to 0.5
// (0.7 saved as JPEG), the benchmark's photographed skies 1.2 and more.
inline constexpr double kRawNoise = 1.0;
// A sky lifted to at least this level where it is darkest, and within the noise of the surface
// over at least kRawSkyShare of the picture, marks a photograph too: a lifted background that
// nothing drawn has.
inline constexpr double kRawSkyLevel = 3;
inline constexpr double kRawSkyShare = 0.25;
// A sky lifted to at least kLiftedSky where it is darkest, with at least kJpegNoise of noise (what
// JPEG leaves of a photograph's), marks one too, however poorly a surface follows it: the built-in
// pictures are lifted to 6 at most, the benchmark's photographed skies 13 and more.
inline constexpr double kLiftedSky = 10;
inline constexpr double kJpegNoise = 0.5;

// A surface whose tiles lie further from it than this (levels, root mean square) is not a sky: the
// darkest tiles are gas, and the picture is filled to its edges.
inline constexpr double kSkySpread = 4;

// The smallest picture measured (each way, pixels): a smaller one has too few pixels for tiles and
// a noise figure, and counts as not raw.
inline constexpr int kLeastMeasured = 8;

// Measures `bgr` (8-bit, three channels). A picture under kLeastMeasured either way is not raw and
// has no sky.
Sky EstimateSky(const cv::Mat& bgr);

// The terms of the surface at (u, v), in the order above.
void SurfaceTerms(double u, double v, double terms[kSurfaceTerms]);

// The background of `sky` drawn at `size` pixels: 32-bit float, three channels (blue, green, red).
cv::Mat SkyModel(const Sky& sky, cv::Size size);

// The light kept at each pixel of `size` under a vignetting that loses `loss` at the corners:
// 1 - loss r² (32-bit float, one channel).
cv::Mat Falloff(double loss, cv::Size size);

}  // namespace skyloom::prepare
