// Stars: points of light with a soft glow, coloured by temperature, the brightest with spikes.
#pragma once

#include <cstdint>

#include "tools/hdr_image.h"

namespace skyloom::art {

struct StarFieldStyle {
  std::uint64_t seed = 1;
  int count = 400;           // stars across the whole picture
  double brightness = 1;     // scales every star
  double spikeShare = 0.01;  // share of the stars bright enough for diffraction spikes
};

// Adds a star field to `image`. Most stars are faint; a few are bright (a steep power law, as in
// the sky).
void AddStars(HdrImage& image, const StarFieldStyle& style);

}  // namespace skyloom::art
