// The seam and pole figures of a render, their printed lines and hints.
#include "sphere/seam_poles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace skyloom {
namespace {

// A seam shows when its sides differ by more than a few levels on average (a soft gradient
// crossing it stays under), or anywhere by more than a clear step.
constexpr double kSeamMeanHint = 4;
constexpr int kSeamLargestHint = 48;
// Scattered specks near a pole pass; a picture reaching into the cap does not.
constexpr double kPolesPercentHint = 5;

double BrightPercent(const RgbImage& render, int firstRow) {
  int bright = 0;
  for (int y = firstRow; y < firstRow + kPoleRows; ++y) {
    for (int x = 0; x < RgbImage::kWidth; ++x) {
      const std::uint8_t* p = render.Pixel(x, y);
      if (std::max({p[0], p[1], p[2]}) > kPoleDarkLevels) ++bright;
    }
  }
  return 100.0 * bright / (kPoleRows * RgbImage::kWidth);
}

}  // namespace

SeamFigures MeasureSeam(const RgbImage& render) {
  SeamFigures seam;
  long total = 0;
  for (int y = 0; y < RgbImage::kHeight; ++y) {
    const std::uint8_t* left = render.Pixel(0, y);
    const std::uint8_t* right = render.Pixel(RgbImage::kWidth - 1, y);
    for (int ch = 0; ch < 3; ++ch) {
      const int difference = std::abs(left[ch] - right[ch]);
      total += difference;
      seam.largestLevels = std::max(seam.largestLevels, difference);
    }
  }
  seam.meanLevels = static_cast<double>(total) / (3 * RgbImage::kHeight);
  return seam;
}

PoleFigures MeasurePoles(const RgbImage& render) {
  return {BrightPercent(render, 0), BrightPercent(render, RgbImage::kHeight - kPoleRows)};
}

std::string SeamLine(const SeamFigures& seam) {
  char line[80];
  std::snprintf(line, sizeof line, "Seam: %.2f levels mean, %d largest", seam.meanLevels,
                seam.largestLevels);
  return line;
}

std::string PolesLine(const PoleFigures& poles) {
  char line[80];
  std::snprintf(line, sizeof line, "Poles: %.1f%% top, %.1f%% bottom", poles.topPercent,
                poles.bottomPercent);
  return line;
}

std::string SeamHint(const SeamFigures& seam) {
  if (seam.meanLevels <= kSeamMeanHint && seam.largestLevels <= kSeamLargestHint) return "";
  return "The left and right sides meet behind the viewer and do not match: leave both sides of "
         "the picture black (Help, Tips on BTG creation).";
}

std::string PolesHint(const PoleFigures& poles) {
  if (std::max(poles.topPercent, poles.bottomPercent) <= kPolesPercentHint) return "";
  return "The picture reaches the poles, where the sphere pinches it: keep it in the middle of the "
         "frame (Help, Tips on BTG creation).";
}

}  // namespace skyloom
