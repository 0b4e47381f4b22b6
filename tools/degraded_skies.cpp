// Clean nebulae and their degraded photographs, for measuring the picture preparation.
#include "tools/degraded_skies.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <vector>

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

// The trail's light at each pixel: a straight line through two points on opposite edges, its
// cross-section flat over the width with half a pixel of soft edge each side.
std::vector<float> TrailLight(int width, int height, const Degradation& degradation,
                              Random& random) {
  std::vector<float> light(std::size_t(width) * height, 0);
  if (degradation.trailLevel <= 0) return light;
  // From the left edge to the right one, or from the top to the bottom.
  double x0, y0, x1, y1;
  if (random.Unit() < 0.5) {
    x0 = 0, y0 = random.Between(0.1, 0.9) * height, x1 = width,
    y1 = random.Between(0.1, 0.9) * height;
  } else {
    y0 = 0, x0 = random.Between(0.1, 0.9) * width, y1 = height,
    x1 = random.Between(0.1, 0.9) * width;
  }
  const double length = std::hypot(x1 - x0, y1 - y0);
  const double nx = -(y1 - y0) / length, ny = (x1 - x0) / length;
  const double half = degradation.trailWidth / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double distance = std::abs((x + 0.5 - x0) * nx + (y + 0.5 - y0) * ny);
      light[std::size_t(y) * width + x] =
          static_cast<float>(degradation.trailLevel * std::clamp(half + 0.5 - distance, 0.0, 1.0));
    }
  return light;
}

QImage ThroughJpeg(const QImage& picture, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", quality);
  QImage decoded;
  decoded.loadFromData(bytes, "JPG");
  return decoded.convertToFormat(QImage::Format_RGB32);
}

// name, size, palette, centre, scale, radii, dust, detail, exposure, black surroundings
const CleanRecipe kRecipes[] = {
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

// The clean sky of `recipe` and its photograph with `faults`, drawn from `seed`.
DegradedSky MakeSky(const CleanRecipe& recipe, const Degradation& faults, std::uint64_t seed) {
  DegradedSky sky;
  sky.name = recipe.name;
  sky.degradation = faults;
  sky.clean = CleanSky(recipe, seed);
  sky.degraded = Degrade(sky.clean, faults, seed + 5);
  sky.stars = StarField(sky.clean.size(), faults, seed + 5);
  return sky;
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
  // Drawn from a source of their own, so that the noise of the skies without them is as before.
  Random faults(seed + 2);
  const std::vector<float> trail = TrailLight(width, height, degradation, faults);
  const double cosine = std::cos(degradation.gradientAngle),
               sine = std::sin(degradation.gradientAngle);
  const double cornerX = degradation.glowCorner == 1 || degradation.glowCorner == 2 ? 1 : 0;
  const double cornerY = degradation.glowCorner >= 2 ? 1 : 0;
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
      // The corner glow, by the distance from its corner over the diagonal (in pixels).
      const double fromCorner =
          std::hypot((u + 0.5 - cornerX) * width, (v + 0.5 - cornerY) * height) /
          std::hypot(width, height);
      const double glow = degradation.cornerGlow * std::exp(-3 * fromCorner);
      // Vignetting: r² is 1 at the corners.
      const double kept = 1 - degradation.vignetting *
                                  (u * u * width * width + v * v * height * height) /
                                  (0.25 * (double(width) * width + double(height) * height));
      const int cleanChannels[3] = {qRed(c[x]), qGreen(c[x]), qBlue(c[x])};
      const int starChannels[3] = {qRed(s[x]), qGreen(s[x]), qBlue(s[x])};
      const double trailHere = trail[std::size_t(y) * width + x];
      int channels[3];
      for (int k = 0; k < 3; ++k) {
        const double lit = 255 - (255.0 - cleanChannels[k]) * (255.0 - starChannels[k]) / 255.0;
        double value =
            (lit + trailHere + sky * degradation.tint[k] + glow * degradation.glowTint[k]) * kept;
        if (degradation.photonGain > 0)
          value += std::sqrt(std::max(0.0, value) / degradation.photonGain) * Normal(random);
        value += degradation.gaussianNoise * Normal(random);
        channels[k] = std::clamp(static_cast<int>(std::lround(value)), 0, 255);
      }
      o[x] = qRgb(channels[0], channels[1], channels[2]);
    }
  }
  const int hotPixels = static_cast<int>(
      std::lround(degradation.hotPixels * double(width) * height / (640.0 * 480.0)));
  for (int i = 0; i < hotPixels; ++i) {
    const int x = std::min(width - 1, static_cast<int>(faults.Unit() * width));
    const int y = std::min(height - 1, static_cast<int>(faults.Unit() * height));
    const int channel = std::min(2, static_cast<int>(faults.Unit() * 3));
    const QRgb p = out.pixel(x, y);
    out.setPixel(x, y,
                 qRgb(channel == 0 ? 255 : qRed(p), channel == 1 ? 255 : qGreen(p),
                      channel == 2 ? 255 : qBlue(p)));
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
  return degradation.jpegQuality > 0 ? ThroughJpeg(out, degradation.jpegQuality) : out;
}

std::vector<DegradedSky> DegradedSkies(std::uint64_t seed) {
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
  static_assert(std::size(kRecipes) == std::size(faults));
  std::vector<DegradedSky> skies;
  for (std::size_t i = 0; i < std::size(kRecipes); ++i)
    skies.push_back(MakeSky(kRecipes[i], faults[i], seed + 200 + 10 * i));
  return skies;
}

std::vector<DegradedSky> HarderSkies(std::uint64_t seed) {
  // The clean skies of the first set, drawn anew.
  constexpr std::size_t kCleanOf[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11};
  // As DegradedSkies' faults, then the corner glow (levels, corner, tint), vignetting, hot pixels,
  // trail (level, width) and JPEG quality. Sky tints are green or orange casts, glows the orange
  // of street lights.
  const Degradation faults[] = {
      {600,
       1.0,
       14,
       0,
       0.0,
       {0.8, 1.3, 0.9},
       4,
       0,
       -1,
       1,
       200,
       45,
       1,
       {1.3, 0.9, 0.5},
       0.25,
       60,
       70,
       2,
       75},
      {900,
       0.9,
       20,
       8,
       2.0,
       {1.2, 1.0, 0.7},
       3,
       2,
       -1,
       1,
       200,
       60,
       2,
       {1.4, 1.0, 0.5},
       0.2,
       80,
       90,
       3,
       75},
      {1200,
       1.0,
       10,
       0,
       0.0,
       {0.9, 1.2, 1.0},
       6,
       0,
       -1,
       1,
       200,
       35,
       3,
       {1.2, 1.0, 0.6},
       0.3,
       40,
       60,
       2,
       75},
      {400,
       1.1,
       25,
       5,
       4.0,
       {1.3, 1.0, 0.7},
       5,
       1,
       2,
       2,
       200,
       50,
       0,
       {1.3, 0.8, 0.4},
       0.15,
       100,
       0,
       2,
       75},
      {700,
       0.8,
       12,
       10,
       1.0,
       {0.85, 1.15, 1.1},
       3,
       3,
       -1,
       1,
       200,
       70,
       1,
       {1.2, 1.0, 0.6},
       0.25,
       50,
       110,
       2,
       0},
      {1500,
       0.8,
       8,
       0,
       0.0,
       {1.0, 1.25, 0.9},
       7,
       0,
       -1,
       1,
       200,
       40,
       2,
       {1.3, 0.9, 0.5},
       0,
       70,
       80,
       3,
       75},
      {500,
       1.0,
       30,
       10,
       5.0,
       {1.1, 1.0, 0.8},
       3,
       1,
       -1,
       1,
       200,
       55,
       3,
       {1.4, 1.0, 0.5},
       0.3,
       60,
       70,
       2,
       75},
      {1000,
       1.0,
       16,
       0,
       0.0,
       {0.9, 1.2, 1.0},
       4,
       2,
       1,
       2,
       220,
       45,
       0,
       {1.2, 1.0, 0.7},
       0.2,
       60,
       100,
       2,
       75},
      {800,
       1.0,
       18,
       6,
       2.6,
       {1.2, 1.05, 0.8},
       8,
       0,
       -1,
       1,
       200,
       60,
       1,
       {1.3, 0.9, 0.5},
       0.25,
       30,
       60,
       2,
       75},
      {1000,
       1.0,
       15,
       0,
       0.0,
       {0.85, 1.2, 1.0},
       4,
       2,
       -1,
       1,
       200,
       50,
       2,
       {1.3, 0.9, 0.5},
       0.25,
       60,
       90,
       4,
       75},
  };
  static_assert(std::size(kCleanOf) == std::size(faults));
  std::vector<DegradedSky> skies;
  for (std::size_t i = 0; i < std::size(faults); ++i)
    skies.push_back(MakeSky(kRecipes[kCleanOf[i]], faults[i], seed + 600 + 10 * i));
  return skies;
}

}  // namespace skyloom::art
