// Error figures and the heat map of a render against its picture.
#include "render/image_error.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace skyloom {
namespace {

// One point of the heat map's ramp: an error level and the colour it maps to.
struct Stop {
  int error;
  int red, green, blue;
};

// The heat map's ramp; see the header.
constexpr Stop kRamp[] = {
    {0, 0, 0, 0}, {16, 110, 0, 150}, {48, 230, 20, 20}, {112, 255, 220, 0}, {255, 255, 255, 255}};

// Built once, so each pixel of the heat map costs a lookup: entry e holds the ramp's colour at
// error e.
struct RampTable {
  std::uint8_t colour[256][3];
  RampTable() {
    for (int error = 0; error < 256; ++error) {
      int s = 0;
      while (kRamp[s + 1].error < error) ++s;
      const Stop& low = kRamp[s];
      const Stop& high = kRamp[s + 1];
      // Example: error 20 lies between 16 and 48, so t = 4 / 32 = 0.125, and red = 110 + 0.125 ×
      // 120 = 125.
      const double t = double(error - low.error) / (high.error - low.error);
      colour[error][0] = static_cast<std::uint8_t>(std::lround(low.red + t * (high.red - low.red)));
      colour[error][1] =
          static_cast<std::uint8_t>(std::lround(low.green + t * (high.green - low.green)));
      colour[error][2] =
          static_cast<std::uint8_t>(std::lround(low.blue + t * (high.blue - low.blue)));
    }
  }
};

}  // namespace

ErrorFigures MeasureError(const RgbImage& render, const RgbImage& picture) {
  // Sums of whole numbers stay exact: at most 921600 x 255^2, well inside 64 bits.
  std::uint64_t squares = 0, absolutes = 0;
  const std::uint8_t* a = render.rgb.data();
  const std::uint8_t* b = picture.rgb.data();
  for (std::size_t i = 0; i < RgbImage::kBytes; ++i) {
    const int difference = int{a[i]} - int{b[i]};
    squares += static_cast<std::uint64_t>(difference * difference);
    absolutes += static_cast<std::uint64_t>(std::abs(difference));
  }
  const double samples = static_cast<double>(RgbImage::kBytes);
  ErrorFigures figures;
  figures.meanAbsoluteError = static_cast<double>(absolutes) / samples;
  // This is 10 log10(255² / (squares / samples)), folded into one division. When squares is zero,
  // the division would be by zero, so infinity stands for identical images.
  figures.psnr = squares == 0
                     ? std::numeric_limits<double>::infinity()
                     : 10 * std::log10(255.0 * 255.0 * samples / static_cast<double>(squares));
  return figures;
}

RgbImage ErrorHeatMap(const RgbImage& render, const RgbImage& picture) {
  // A function-local static, so the table is built once, on first use, and that build is
  // thread-safe.
  static const RampTable ramp;
  RgbImage heat;
  const std::uint8_t* a = render.rgb.data();
  const std::uint8_t* b = picture.rgb.data();
  std::uint8_t* out = heat.rgb.data();
  for (std::size_t i = 0; i < RgbImage::kBytes; i += 3) {
    const int sum =
        std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
    // The sum runs from 0 to 765. Adding 1 before dividing by 3 rounds the mean: a sum of 4 gives
    // 1, and a sum of 5 gives 2. A sum of 765 gives 255, the table's last entry.
    const std::uint8_t* colour = ramp.colour[(sum + 1) / 3];  // the mean, rounded
    out[i] = colour[0];
    out[i + 1] = colour[1];
    out[i + 2] = colour[2];
  }
  return heat;
}

}  // namespace skyloom
