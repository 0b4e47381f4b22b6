// Clean nebulae and their degraded photographs, for measuring the picture preparation.
#include "tools/degraded_skies.h"

#include <algorithm>
#include <cmath>

#include "tools/art_random.h"
#include "tools/hdr_image.h"
#include "tools/nebula.h"
#include "tools/stars.h"

namespace skyloom::art {
namespace {

// A normal deviate (Box-Muller), from the platform-independent source.
double Normal(Random& random) {
  const double u = std::max(random.Unit(), 1e-12), v = random.Unit();
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
}

struct Gas {
  Rgb thin, dense, core, filament, patch;
};

// The gas palettes the clean skies are drawn in.
const Gas kPalettes[] = {
    {{0.80, 0.10, 0.12},
     {1.00, 0.25, 0.20},
     {1.00, 0.55, 0.45},
     {1.00, 0.40, 0.35},
     {0.10, 0.75, 0.85}},  // hydrogen red with oxygen patches
    {{0.20, 0.30, 1.00},
     {0.95, 0.20, 0.70},
     {1.00, 0.80, 0.30},
     {1.00, 0.70, 0.25},
     {0.15, 0.45, 1.00}},  // magenta, gold and blue
    {{0.18, 0.25, 1.00},
     {1.00, 0.18, 0.50},
     {1.00, 0.70, 0.40},
     {1.00, 0.55, 0.75},
     {0.20, 0.70, 1.00}},  // rose
    {{0.05, 0.35, 0.40},
     {0.10, 0.80, 0.70},
     {0.80, 1.00, 0.90},
     {0.50, 1.00, 0.85},
     {0.90, 0.30, 0.40}},  // teal planetary gas
};

struct CleanRecipe {
  const char* name;
  int width, height;
  int palette;
  double centreX, centreY, scale;  // as shares of the width (centre) and of the height (scale)
  double radiusX, radiusY, dust, detail, exposure;
  bool blackSurroundings;  // the gas fades out inside the frame
};

QImage CleanSky(const CleanRecipe& recipe, std::uint64_t seed) {
  const Gas& gas = kPalettes[recipe.palette];
  NebulaStyle style;
  style.seed = seed;
  style.thin = gas.thin;
  style.dense = gas.dense;
  style.core = gas.core;
  style.filament = gas.filament;
  style.patch = gas.patch;
  style.radiusX = recipe.radiusX;
  style.radiusY = recipe.radiusY;
  style.dust = recipe.dust;
  style.detail = recipe.detail;
  HdrImage light(recipe.width, recipe.height);
  PaintNebula(Nebula(style), light, recipe.centreX * recipe.width, recipe.centreY * recipe.height,
              recipe.scale * recipe.height, recipe.blackSurroundings);
  // The black floor cuts the faintest haze, so the clean sky is true black.
  return light.Toned(recipe.exposure, 0.02);
}

}  // namespace

QImage StarField(QSize size, const Degradation& degradation, std::uint64_t seed) {
  HdrImage starLight(size.width(), size.height());
  // Star counts are given for the grid's 640 x 480; larger pictures get as many per area.
  const int stars = static_cast<int>(
      std::lround(degradation.starCount * double(size.width()) * size.height() / (640.0 * 480.0)));
  AddStars(starLight, {seed, stars, degradation.starBrightness, 0.02});
  return starLight.Toned(2.2, 0.0);
}

QImage Degrade(const QImage& clean, const Degradation& degradation, std::uint64_t seed) {
  const int width = clean.width(), height = clean.height();
  const QImage starField = StarField(clean.size(), degradation, seed);

  Random random(seed + 1);
  const double cosine = std::cos(degradation.gradientAngle),
               sine = std::sin(degradation.gradientAngle);
  QImage out(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const QRgb* c = reinterpret_cast<const QRgb*>(clean.constScanLine(y));
    const QRgb* s = reinterpret_cast<const QRgb*>(starField.constScanLine(y));
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // The gradient's share: 0.5 at the centre, rising along its direction, clipped to 0..1.
      const double u = (x + 0.5) / width - 0.5, v = (y + 0.5) / height - 0.5;
      const double along = std::clamp(0.5 + u * cosine + v * sine, 0.0, 1.0);
      const double sky = degradation.skyLevel + degradation.gradient * along;
      const int cleanChannels[3] = {qRed(c[x]), qGreen(c[x]), qBlue(c[x])};
      const int starChannels[3] = {qRed(s[x]), qGreen(s[x]), qBlue(s[x])};
      int channels[3];
      for (int k = 0; k < 3; ++k) {
        const double lit = 255 - (255.0 - cleanChannels[k]) * (255.0 - starChannels[k]) / 255.0;
        double value = lit + sky * degradation.tint[k];
        if (degradation.photonGain > 0)
          value += std::sqrt(std::max(0.0, value) / degradation.photonGain) * Normal(random);
        value += degradation.gaussianNoise * Normal(random);
        channels[k] = std::clamp(static_cast<int>(std::lround(value)), 0, 255);
      }
      o[x] = qRgb(channels[0], channels[1], channels[2]);
    }
  }
  if (degradation.frameLine >= 0) {
    const int w = degradation.frameWidth, level = degradation.frameLevel;
    const QRgb line = qRgb(level, level, level);
    for (int k = 0; k < w; ++k) {
      for (int p = 0; p < (degradation.frameLine < 2 ? height : width); ++p) {
        switch (degradation.frameLine) {
          case 0:
            out.setPixel(k, p, line);
            break;
          case 1:
            out.setPixel(width - 1 - k, p, line);
            break;
          case 2:
            out.setPixel(p, k, line);
            break;
          default:
            out.setPixel(p, height - 1 - k, line);
            break;
        }
      }
    }
  }
  return out;
}

std::vector<DegradedSky> DegradedSkies(std::uint64_t seed) {
  // name, size, palette, centre, scale, radii, dust, detail, exposure, black surroundings
  const CleanRecipe recipes[] = {
      {"red nebula", 640, 480, 0, 0.5, 0.5, 0.42, 1.1, 0.85, 0.7, 2.2, 2.2, true},
      {"three hues", 640, 480, 1, 0.52, 0.48, 0.45, 1.0, 0.75, 0.65, 3.0, 2.4, true},
      {"rose", 640, 480, 2, 0.5, 0.5, 0.5, 1.0, 0.8, 0.7, 2.2, 2.4, true},
      {"teal ring", 640, 480, 3, 0.45, 0.55, 0.38, 0.9, 0.9, 0.5, 2.6, 2.6, true},
      {"wide red", 640, 480, 0, 0.5, 0.5, 0.6, 1.4, 1.1, 0.8, 2.0, 2.0, false},
      {"offset rose", 640, 480, 2, 0.62, 0.42, 0.4, 1.0, 0.8, 0.6, 2.5, 2.2, true},
      {"faint veil", 640, 480, 1, 0.5, 0.5, 0.55, 1.2, 0.9, 0.6, 2.0, 1.4, true},
      {"bright core", 640, 480, 0, 0.48, 0.52, 0.36, 0.9, 0.7, 0.75, 2.4, 3.2, true},
      {"dusty teal", 640, 480, 3, 0.5, 0.5, 0.5, 1.1, 0.85, 0.9, 2.8, 2.4, true},
      {"filling rose", 640, 480, 2, 0.5, 0.5, 0.7, 1.5, 1.2, 0.6, 2.0, 2.2, false},
      {"small red", 320, 240, 0, 0.5, 0.5, 0.45, 1.0, 0.8, 0.7, 2.2, 2.2, true},
      {"large three hues", 1600, 1200, 1, 0.5, 0.5, 0.45, 1.0, 0.8, 0.65, 2.6, 2.4, true},
      {"wide teal", 640, 480, 3, 0.5, 0.5, 0.65, 1.3, 1.0, 0.7, 2.4, 2.0, false},
      {"low rose", 640, 480, 2, 0.5, 0.6, 0.45, 1.1, 0.7, 0.7, 2.2, 2.6, true},
  };
  // Stars, brightness, sky level, gradient, angle, tint, read noise, photon gain, frame line,
  // frame width, frame level: from a mild camera sky to a city's.
  const Degradation faults[] = {
      {500, 1.0, 12, 10, 0.3, {1.0, 0.95, 0.9}, 4, 0, -1, 1, 200},
      {900, 0.9, 20, 15, 2.0, {1.1, 1.0, 0.85}, 3, 2, 2, 2, 180},
      {1500, 1.0, 8, 25, 1.2, {1.0, 1.0, 1.0}, 6, 0, -1, 1, 200},
      {300, 1.2, 25, 5, 4.0, {1.2, 1.0, 0.8}, 5, 1, 0, 1, 230},
      {700, 0.8, 15, 20, 0.0, {0.9, 1.0, 1.1}, 2, 4, -1, 1, 200},
      {2500, 0.7, 10, 10, 3.5, {1.0, 1.0, 1.0}, 8, 0, 3, 3, 160},
      {400, 1.0, 30, 10, 5.0, {1.1, 1.0, 0.9}, 3, 1, -1, 1, 200},
      {1200, 1.1, 5, 30, 1.8, {1.0, 0.9, 0.8}, 4, 2, 1, 2, 220},
      {800, 1.0, 18, 0, 0.0, {1.0, 1.0, 1.0}, 10, 0, -1, 1, 200},
      {600, 0.9, 22, 12, 2.6, {1.0, 1.05, 1.1}, 3, 3, 2, 1, 190},
      {400, 1.0, 14, 8, 0.8, {1.0, 1.0, 0.9}, 5, 0, -1, 1, 200},
      {1000, 1.0, 16, 14, 4.4, {1.1, 1.0, 0.9}, 4, 2, 0, 4, 210},
      {1800, 0.8, 12, 18, 5.5, {0.95, 1.0, 1.1}, 6, 1, -1, 1, 200},
      {500, 1.1, 26, 6, 1.0, {1.0, 1.0, 1.0}, 2, 6, 3, 1, 200},
  };
  static_assert(std::size(recipes) == std::size(faults));
  std::vector<DegradedSky> skies;
  for (std::size_t i = 0; i < std::size(recipes); ++i) {
    DegradedSky sky;
    sky.name = recipes[i].name;
    sky.degradation = faults[i];
    sky.clean = CleanSky(recipes[i], seed + 200 + 10 * i);
    sky.degraded = Degrade(sky.clean, faults[i], seed + 205 + 10 * i);
    sky.stars = StarField(sky.clean.size(), faults[i], seed + 205 + 10 * i);
    skies.push_back(std::move(sky));
  }
  return skies;
}

}  // namespace skyloom::art
