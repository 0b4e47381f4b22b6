// How far a render lies from the picture it came from: error figures and an error heat map.
#pragma once

#include "mesh/rgb_image.h"

namespace skyloom {

struct ErrorFigures {
  // Peak signal-to-noise ratio over the three channels of every pixel, in dB:
  // 10 log10(255^2 / mean squared error). Infinite for identical images.
  double psnr = 0;
  // The mean absolute difference of a channel, 0..255, over the three channels of every pixel.
  double meanAbsoluteError = 0;
};

ErrorFigures MeasureError(const RgbImage& render, const RgbImage& picture);

// Each pixel's error, the mean absolute difference of its three channels (0..255), as a colour on
// a fixed ramp: black at 0, purple at 16, red at 48, yellow at 112, white at 255 and beyond,
// blended linearly between. The stops are spaced for small errors, which are the common ones.
RgbImage ErrorHeatMap(const RgbImage& render, const RgbImage& picture);

}  // namespace skyloom
