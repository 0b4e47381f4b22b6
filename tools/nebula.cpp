// The nebula: a soft elliptical cloud, its outline and inner structure broken up by domain-warped
// noise, lit from a hot core, crossed by dark dust lanes and bright ridged filaments.
#include "tools/nebula.h"

#include <algorithm>
#include <cmath>

namespace skyloom::art {

Nebula::Nebula(const NebulaStyle& style)
    : style_(style),
      shape_(style.seed * 7 + 1),
      warp_(style.seed * 7 + 2),
      gas_(style.seed * 7 + 3),
      dust_(style.seed * 7 + 4),
      hue_(style.seed * 7 + 5) {}

Rgb Nebula::At(double u, double v, bool fadeOut) const {
  const double detail = style_.detail;

  // Warp the plane by noise so that every structure below swirls instead of sitting on a grid.
  const double warpX = warp_.Fractal(u * 1.3 + 3.1, v * 1.3 - 1.7, 4);
  const double warpY = warp_.Fractal(u * 1.3 - 8.3, v * 1.3 + 2.9, 4);
  const double qx = u + 0.45 * warpX;
  const double qy = v + 0.45 * warpY;

  // Outline: an ellipse whose edge is pushed in and out by coarse noise.
  const double ex = u / style_.radiusX;
  const double ey = v / style_.radiusY;
  const double radius = std::sqrt(ex * ex + ey * ey) + 0.28 * shape_.Fractal(qx * 1.6, qy * 1.6, 3);
  if (fadeOut && radius >= 1) return {};
  const double envelope =
      std::exp(-1.8 * radius * radius) * (fadeOut ? 1 - SmoothStep(0.6, 1.0, radius) : 1);

  // Gas: fractal clumps, densest towards the middle.
  const double clumps = 0.5 + 0.5 * gas_.Fractal(qx * detail, qy * detail, 6);
  const double density = envelope * std::pow(std::clamp(clumps * 1.35 - 0.2, 0.0, 1.5), 2.0);

  // Filaments: soft bright ridges inside the cloud.
  const double ridges = gas_.Ridged(qx * detail * 1.3 + 40, qy * detail * 1.3 - 12, 5);
  const double filaments = envelope * std::pow(ridges, 4) * 0.5;

  // Dust: dark lanes where a second noise field runs high.
  const double lanes =
      SmoothStep(0.05, 0.45, dust_.Fractal(qx * detail * 0.9, qy * detail * 0.9, 5));
  const double shade = 1 - style_.dust * lanes * 0.85;

  // Colour: thin gas to dense gas, with patches of the second gas.
  const Rgb gasColour = Blend(style_.thin, style_.dense, SmoothStep(0.03, 0.5, density));
  const double patch =
      SmoothStep(0.5 - style_.patchShare, 0.8, 0.5 + 0.5 * hue_.Fractal(qx * 1.1, qy * 1.1, 3));
  const Rgb mixed = Blend(gasColour, style_.patch, patch * 0.8);

  // The hot core lights the middle.
  const double core = std::exp(-7.0 * (ex * ex + ey * ey)) * density;

  Rgb light = mixed * (density * 2.0) + style_.filament * filaments + style_.core * (core * 1.5);
  return light * (shade * style_.brightness);
}

void PaintNebula(const Nebula& nebula, HdrImage& image, double centreX, double centreY,
                 double scale, bool fadeOut) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.at(x, y) +=
          nebula.At((x + 0.5 - centreX) / scale, (y + 0.5 - centreY) / scale, fadeOut);
    }
  }
}

}  // namespace skyloom::art
