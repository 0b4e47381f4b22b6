// A procedural emission nebula: glowing gas shaped by warped fractal noise, with dust and
// filaments.
#pragma once

#include <cstdint>

#include "tools/hdr_image.h"
#include "tools/noise.h"

namespace skyloom::art {

struct NebulaStyle {
  std::uint64_t seed = 1;
  // Gas colours from thin to dense, and the colour of the bright filaments.
  Rgb thin;
  Rgb dense;
  Rgb core;
  Rgb filament;
  // A second gas that takes over in patches (the blue-green of ionised oxygen, say).
  Rgb patch;
  double patchShare = 0.35;
  // Half extents of the cloud in nebula units; the cloud fades out by 1.0 of them.
  double radiusX = 1;
  double radiusY = 1;
  double dust = 0.6;  // 0: no dark lanes, 1: deep ones
  double brightness = 1;
  double detail = 2.2;  // features across the cloud
};

class Nebula {
 public:
  explicit Nebula(const NebulaStyle& style);

  // Light emitted at nebula point (u, v): the centre is (0, 0) and the gas ends near the
  // ellipse of the style's radii. With `fadeOut` the light is exactly zero beyond it.
  Rgb At(double u, double v, bool fadeOut) const;

 private:
  NebulaStyle style_;
  GradientNoise shape_;
  GradientNoise warp_;
  GradientNoise gas_;
  GradientNoise dust_;
  GradientNoise hue_;
};

// Fills `image` with the nebula seen through a window: picture pixel (x, y) shows nebula point
// ((x - centreX) / scale, (y - centreY) / scale).
void PaintNebula(const Nebula& nebula, HdrImage& image, double centreX, double centreY,
                 double scale, bool fadeOut);

}  // namespace skyloom::art
