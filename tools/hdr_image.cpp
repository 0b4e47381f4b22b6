// Adding up light and toning it down to an 8-bit picture.
#include "tools/hdr_image.h"

#include <algorithm>
#include <cmath>

namespace skyloom::art {
namespace {

constexpr double kSaturation = 1.3;

}  // namespace

Rgb Blend(const Rgb& a, const Rgb& b, double t) { return a * (1 - t) + b * t; }

double SmoothStep(double low, double high, double x) {
  const double t = std::clamp((x - low) / (high - low), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

void HdrImage::Add(int x, int y, const Rgb& light) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  at(x, y) += light;
}

QImage HdrImage::Toned(double exposure, double blackFloor) const {
  QImage image(width_, height_, QImage::Format_RGB32);
  const auto channel = [](double value) {
    return static_cast<int>(std::floor(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5));
  };
  for (int y = 0; y < height_; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width_; ++x) {
      const Rgb& p = pixels_[static_cast<std::size_t>(y) * width_ + x];
      const double peak = std::max({p.r, p.g, p.b, 1e-12});
      const double exposed = exposure * peak;
      const double toned = 1 - std::exp(-exposed);
      const double lifted = std::max(0.0, (toned - blackFloor) / (1 - blackFloor));
      // Scaling all channels by the same factor keeps the hue; only very strong light washes
      // towards white, as it does on film.
      Rgb colour = p * (lifted / peak);
      colour = Blend(colour, Rgb{lifted, lifted, lifted}, SmoothStep(2.0, 8.0, exposed) * 0.6);
      // A little more colour than the light model gives: gas glows in strong hues.
      const double grey = 0.3 * colour.r + 0.55 * colour.g + 0.15 * colour.b;
      colour = Blend(Rgb{grey, grey, grey}, colour, kSaturation);
      line[x] = qRgb(channel(colour.r), channel(colour.g), channel(colour.b));
    }
  }
  return image;
}

}  // namespace skyloom::art
