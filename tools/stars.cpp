// A seeded star field drawn as Gaussian points with halos and, for the brightest, cross spikes.
#include "tools/stars.h"

#include <algorithm>
#include <cmath>

#include "tools/art_random.h"

namespace skyloom::art {
namespace {

// Star colours from hot blue-white to cool orange.
Rgb StarColour(double temperature) {
  const Rgb hot{0.75, 0.85, 1.0};
  const Rgb white{1.0, 0.97, 0.92};
  const Rgb cool{1.0, 0.78, 0.55};
  return temperature < 0.5 ? Blend(hot, white, temperature * 2)
                           : Blend(white, cool, temperature * 2 - 1);
}

// A round Gaussian spot of total height `peak` and width `sigma`, added around (cx, cy).
void AddSpot(HdrImage& image, double cx, double cy, double sigma, const Rgb& peak) {
  const int reach = static_cast<int>(std::ceil(sigma * 3.5));
  for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
    for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
      const double dx = x + 0.5 - cx;
      const double dy = y + 0.5 - cy;
      image.Add(x, y, peak * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
    }
  }
}

// Thin horizontal and vertical rays fading with distance, as a telescope's struts draw them.
void AddSpikes(HdrImage& image, double cx, double cy, double length, const Rgb& peak) {
  const int reach = static_cast<int>(length);
  for (int d = -reach; d <= reach; ++d) {
    const double fall = std::exp(-3.0 * std::abs(d) / length) * 0.5;
    for (int side = -1; side <= 1; ++side) {
      const double across = side == 0 ? 1.0 : 0.25;
      image.Add(static_cast<int>(cx) + d, static_cast<int>(cy) + side, peak * (fall * across));
      image.Add(static_cast<int>(cx) + side, static_cast<int>(cy) + d, peak * (fall * across));
    }
  }
}

}  // namespace

void AddStars(HdrImage& image, const StarFieldStyle& style) {
  Random random(style.seed);
  // magnitude = u^7 for uniform u, so this share of the stars lies above the threshold.
  const double spikeThreshold = std::pow(1 - style.spikeShare, 7.0);
  for (int i = 0; i < style.count; ++i) {
    const double x = random.Between(0, image.width());
    const double y = random.Between(0, image.height());
    const double magnitude = std::pow(random.Unit(), 7.0);  // mostly faint
    const Rgb colour = StarColour(random.Unit());
    const double peak = (0.15 + 3.0 * magnitude) * style.brightness;
    AddSpot(image, x, y, 0.55 + 0.5 * magnitude, colour * peak);
    if (magnitude > 0.15) AddSpot(image, x, y, 2.5 + 4 * magnitude, colour * (peak * 0.06));
    if (magnitude > spikeThreshold) {
      AddSpikes(image, x, y, 6 + 18 * magnitude, colour * peak);
    }
  }
}

}  // namespace skyloom::art
