// Degraded skies for the preparation benchmark: clean nebulae (no stars, black sky) and the same
// nebulae as a camera would bring them home, with stars, noise, a lifted and graded sky and a
// frame line; the harder ones also with a curved glow rising to a corner, a colour cast,
// vignetting, hot pixels, a trail across the frame and JPEG compression.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace skyloom::art {

// What was done to a clean sky. Levels are 8-bit grey levels.
struct Degradation {
  int starCount = 0;           // stars of every size and brightness, the brightest with rays
  double starBrightness = 1;   // scales every star
  double skyLevel = 0;         // added everywhere (light pollution's floor)
  double gradient = 0;         // added on top, rising linearly across the picture to this
  double gradientAngle = 0;    // direction it rises in, radians (0: left to right)
  double tint[3] = {1, 1, 1};  // colour of the sky level and gradient, per channel
  double gaussianNoise = 0;    // deviation of the read noise
  double photonGain = 0;       // photon noise: deviation sqrt(value / gain); 0 for none
  int frameLine = -1;          // bright line along an edge: 0 left, 1 right, 2 top, 3 bottom
  int frameWidth = 1;
  int frameLevel = 200;
  // A glow of light pollution rising as a curve towards a corner, this many levels there (falling
  // off as exp(-3 d), d the distance from the corner over the diagonal), in its own colour.
  double cornerGlow = 0;
  int glowCorner = 0;  // 0 top left, 1 top right, 2 bottom right, 3 bottom left
  double glowTint[3] = {1, 1, 1};
  double vignetting = 0;  // share of the light lost at the corners: kept 1 - vignetting r²
  int hotPixels = 0;      // single pixels at full level in one channel, per 640 x 480 pixels
  double trailLevel = 0;  // a straight trail from edge to edge this bright (0: none)
  double trailWidth = 2;  // pixels
  int jpegQuality = 0;    // saved as JPEG at this quality last (0: not)
};

struct DegradedSky {
  std::string name;
  Degradation degradation;
  QImage clean;     // the target: the nebula alone on black
  QImage degraded;  // the same size, as photographed
  QImage stars;     // the star field laid over it, alone on black
};

// The star field of `degradation` for a picture of `size`, drawn from `seed` as Degrade draws it.
QImage StarField(QSize size, const Degradation& degradation, std::uint64_t seed);

// `clean` photographed with `degradation`, drawn from `seed`: a star field is laid over it (screen
// blend, so stars saturate as light does) and the trail added, then the sky level, gradient and
// corner glow, then vignetting takes its share, then the noise, each channel clipped to 0..255;
// then the hot pixels and the frame line are drawn, and last the picture goes through JPEG.
QImage Degrade(const QImage& clean, const Degradation& degradation, std::uint64_t seed);

// Fourteen degraded skies, 640 x 480 unless named otherwise, each a different nebula and mix of
// faults, from mild to harsh; one is larger than the grid and one smaller.
std::vector<DegradedSky> DegradedSkies(std::uint64_t seed);

// Ten harder degraded skies, 640 x 480 unless named otherwise: the faults of amateur photographs
// beyond a flat sky level, each sky with a curved corner glow and a colour cast, most also with
// vignetting, hot pixels, a trail and JPEG at quality 75.
std::vector<DegradedSky> HarderSkies(std::uint64_t seed);

}  // namespace skyloom::art
