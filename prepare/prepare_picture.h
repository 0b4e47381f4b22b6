// Picture preparation: turns a raw sky photograph into a clean background (true black sky, no
// noise, no stars, black edges) before it is meshed. OpenCV does the image work; nothing here
// knows of windows or files.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/picture.h"
#include "mesh/status.h"
#include "prepare/prepare_settings.h"

namespace skyloom {

// A trail found and removed: a straight line from (x0, y0) to (x1, y1), `width` across, in pixels
// of the working picture.
struct TrailLine {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0;
};

// What the preparation found and did, in the units of PrepareSettings (Auto resolved).
struct PrepareReport {
  int workingWidth = 0;
  int workingHeight = 0;
  // The sky as measured on the picture before any step.
  double skyLevel = 0;
  double noise = 0;
  bool raw = false;
  // The strengths used; 0 (or none removed) where a step was off or found nothing to do.
  double blackLevel = 0;  // at the picture's centre; Auto follows the sky's gradient
  double denoiseStrength = 0;
  double smoothing = 0;
  double starSize = 0;
  int starsRemoved = 0;
  int edgeLinesRemoved = 0;
  double sidesPercent = 0;
  double polesPercent = 0;
  // The sky model the black point took away (empty where it took a flat level or none), at the
  // working size, how far its grey rises over the picture, and its colour cast: each channel's
  // level at the centre (red, green, blue) less their mean.
  Picture skyModel;
  double skyRise = 0;
  double skyCast[3] = {};
  double vignettingPercent = 0;  // the light given back at the corners
  double blockiness = 1;         // see prepare::Blockiness; 1 where not measured
  bool jpegSoftened = false;
  int hotPixels = 0;
  std::vector<TrailLine> trails;
  // How far the sides differed where they meet (levels, mean), before the fades.
  double seamDifference = 0;
};

struct PreparedPicture {
  Picture picture;
  PrepareReport report;
};

// Pictures with more pixels than this are prepared at a reduced size (smoothly scaled, aspect
// kept) of at most this many pixels: twice the grid each way, which the preview still reduces.
inline constexpr std::int64_t kMaxWorkingPixels = std::int64_t{1280} * 960;

// Runs the steps of `settings` on `picture` in their fixed order (see PrepareSettings). Every
// Auto strength is worked out from the picture; on a picture that does not look like a raw
// photograph (a drawn or retouched one: no sensor noise, no lifted sky) every Auto does nothing,
// so "auto" leaves such pictures as they are, unless they have a straight line along an edge or
// JPEG blocking. A picture under 8 pixels either way counts as such a picture, and the steps that
// look at neighbourhoods (denoise, trails, stars, lines) leave it as it is. The prepared picture
// has the picture's size, or the working size for a larger one. Fails on an empty picture or when
// memory runs out. `maxWorkingPixels` is there for measuring what the
// reduction changes.
Result<PreparedPicture> PreparePicture(const Picture& picture, const PrepareSettings& settings,
                                       std::int64_t maxWorkingPixels = kMaxWorkingPixels);

}  // namespace skyloom
