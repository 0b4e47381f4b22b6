// Skies for the quality benchmark: nebulae over star fields, a galaxy, a crowded field.
#include "tools/quality_pictures.h"

#include <cmath>

#include "tools/art_random.h"
#include "tools/hdr_image.h"
#include "tools/nebula.h"
#include "tools/noise.h"
#include "tools/pictures.h"
#include "tools/stars.h"

namespace skyloom::art {
namespace {

// Red hydrogen gas with blue-green oxygen patches: two hues.
NebulaStyle TwoHueNebula(std::uint64_t seed) {
  // radiusX 1.2 by radiusY 0.9 gives a wide cloud. patchShare 0.4 starts the oxygen blend at 0.1
  // of the hue noise, so patches are more frequent than in narrower styles.
  NebulaStyle style;
  style.seed = seed;
  style.thin = {0.80, 0.10, 0.12};
  style.dense = {1.00, 0.25, 0.20};
  style.core = {1.00, 0.55, 0.45};
  style.filament = {1.00, 0.40, 0.35};
  style.patch = {0.10, 0.75, 0.85};
  style.patchShare = 0.4;
  style.radiusX = 1.2;
  style.radiusY = 0.9;
  style.dust = 0.75;
  return style;
}

// Magenta, gold and blue gas: three hues.
NebulaStyle ThreeHueNebula(std::uint64_t seed) {
  NebulaStyle style;
  style.seed = seed;
  style.thin = {0.20, 0.30, 1.00};
  style.dense = {0.95, 0.20, 0.70};
  style.core = {1.00, 0.80, 0.30};
  style.filament = {1.00, 0.70, 0.25};
  style.patch = {0.15, 0.45, 1.00};
  style.patchShare = 0.3;
  style.radiusX = 1.0;
  style.radiusY = 0.75;
  style.dust = 0.65;
  // Detail 3.0 is above the default 2.2: more, finer features across the cloud.
  style.detail = 3.0;
  return style;
}

}  // namespace

// The galaxy is computed directly rather than through Nebula, and each pixel is assigned, not
// added.
QImage SpiralGalaxy(std::uint64_t seed) {
  HdrImage light(640, 480);
  const GradientNoise dust(seed + 1), knots(seed + 2);
  // The disc is tilted (minor axis 0.55 of the major) and turned by 25 degrees on the picture.
  constexpr double kTilt = 0.55, kTurn = 0.44, kScale = 150.0;
  constexpr double kArmPitch = 0.32;  // tangent of the spiral's pitch angle
  const Rgb bulge{1.00, 0.80, 0.55}, arms{0.45, 0.60, 1.00}, knot{1.00, 0.35, 0.65};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Pixels map to disc coordinates around (320, 240) at 150 pixels a unit, rotated by kTurn.
      // Dividing v by kTilt undoes the tilt, so r is the radius in the disc's own plane.
      const double px = (x - 320) / kScale, py = (y - 240) / kScale;
      const double u = px * std::cos(kTurn) + py * std::sin(kTurn);
      const double v = (-px * std::sin(kTurn) + py * std::cos(kTurn)) / kTilt;
      const double r = std::hypot(u, v), angle = std::atan2(v, u);
      // Two logarithmic arms: bright where the angle matches the spiral through this radius.
      const double phase = 2 * (angle - std::log(r + 1e-6) / kArmPitch);
      // Cubing narrows the arms: 1 at the crest, 0.125 a quarter period away.
      const double arm = std::pow(0.5 + 0.5 * std::cos(phase), 3.0);
      const double disc = std::exp(-r / 0.55);
      // Dust darkens by up to 70 % where its noise is high, but only in a band offset by 0.9 in
      // phase from each arm's crest.
      const double lane = 1 - 0.7 * SmoothStep(0.2, 0.8, dust.Fractal(u * 6, v * 6, 4)) *
                                  std::pow(0.5 + 0.5 * std::cos(phase + 0.9), 4.0);
      // The bulge falls off over 0.12 units and the disc over 0.55. The arm floor of 0.25 keeps
      // some glow between the arms.
      Rgb glow = bulge * (2.2 * std::exp(-r / 0.12)) + arms * (disc * (0.25 + 1.4 * arm) * lane);
      const double k = knots.At(u * 18, v * 18);
      // Pink knots appear only where fine noise exceeds 0.55, and they are weighted by the arm so
      // they sit along it.
      if (k > 0.55) glow += knot * (disc * arm * 6 * (k - 0.55));
      light.at(x, y) = glow;
    }
  }
  AddStars(light, {seed + 3, 350, 1.0, 0.01});
  return light.Toned(2.0, 0.01);
}

// This adds four benchmark skies, then the built-in pictures at the same seed, so the benchmark
// covers what the app ships.
std::vector<NamedPicture> QualityPictures(std::uint64_t seed) {
  std::vector<NamedPicture> pictures;

  HdrImage twoHues(640, 480);
  PaintNebula(Nebula(TwoHueNebula(seed + 101)), twoHues, 300, 250, 200, false);
  AddStars(twoHues, {seed + 102, 900, 1.0, 0.01});
  pictures.push_back({"two-hue nebula", twoHues.Toned(2.2, 0.01)});

  HdrImage threeHues(640, 480);
  // Only this nebula uses fadeOut; it sits on black with stars.
  PaintNebula(Nebula(ThreeHueNebula(seed + 111)), threeHues, 330, 230, 210, true);
  AddStars(threeHues, {seed + 112, 600, 1.0, 0.01});
  pictures.push_back({"three-hue nebula", threeHues.Toned(2.4, 0.01)});

  pictures.push_back({"spiral galaxy", SpiralGalaxy(seed + 121)});

  HdrImage dense(640, 480);
  NebulaStyle haze = TwoHueNebula(seed + 131);
  // A faint, broad haze sits under 6000 stars, and blackFloor 0 below keeps it from being cut to
  // black.
  haze.brightness = 0.35;
  haze.radiusX = 1.6;
  PaintNebula(Nebula(haze), dense, 320, 240, 260, false);
  AddStars(dense, {seed + 132, 6000, 0.9, 0.005});
  pictures.push_back({"dense field", dense.Toned(2.0, 0.0)});

  pictures.push_back({"default", DefaultPicture(seed)});
  pictures.push_back({"good example", GoodExample(seed)});
  pictures.push_back({"poor example", PoorExample(seed)});
  pictures.push_back({"tips", TipsBackground(seed)});
  pictures.push_back({"about", AboutBackground(seed)});
  return pictures;
}

}  // namespace skyloom::art
