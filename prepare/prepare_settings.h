// Which preparation steps run and how strongly, and their text form ("black=auto,stars=remove").
#pragma once

#include <string>

#include "mesh/status.h"

namespace skyloom {

// A strength: worked out from the picture (Auto), or a value the user chose.
struct Strength {
  bool automatic = true;
  double value = 0;

  static Strength Auto() { return {}; }
  static Strength Of(double chosen) { return {false, chosen}; }
  bool operator==(const Strength&) const = default;
};

// The steps run in this order, each only when switched on:
//   JPEG: the blocking of a JPEG of low quality softened (the picture at its own size only);
//   hot pixels: single pixels far brighter in one channel than all their neighbours replaced;
//   1. black point: the sky (a smooth surface per channel, following a curved glow and a colour
//      cast) and everything under it become 0, the rest is stretched back to full range; then
//      vignetting: the light the corners lost given back;
//   2. denoise: an edge-keeping non-local means filter, then an optional gentle smoothing;
//   trails: long, thin, straight bright lines (satellites, aircraft) found and inpainted;
//   3. stars: small, compact, bright points are found and inpainted from their surroundings;
//   4. edges: straight lines along the edges are inpainted, then the left and right sides and
//      the top and bottom fade to black.
// Lengths are in grid pixels (1/640 of the picture's width), so a setting means the same on a
// picture of any size.
struct PrepareSettings {
  bool blackPoint = true;
  Strength blackLevel;  // the sky level, in levels 0..kMaxBlackLevel
  bool denoise = true;
  Strength denoiseStrength;  // the filter's h, in levels 0..kMaxDenoise; 0 filters nothing
  Strength smoothing;        // Gaussian sigma in grid pixels 0..kMaxSmoothing; 0 smooths nothing
  bool stars = true;
  Strength starSize;  // the widest star removed, in grid pixels 1..kMaxStarSize
  bool edges = true;
  Strength sides;  // each side's fade as a percent of the width, 0..kMaxFadePercent
  Strength poles;  // the top's and the bottom's, as a percent of the height
  bool edgeLines = true;
  bool jpeg = true;
  bool jpegAlways = false;  // soften even where no blocking is found
  bool hotPixels = true;
  Strength hotLevel;  // how far above all its neighbours a hot pixel stands, 1..kMaxHotLevel
  bool vignetting = true;
  Strength vignettingLoss;  // the light lost at the corners, a percent 0..kMaxVignetting
  bool trails = true;
  bool trailsAlways = false;  // looked for on any picture, not a raw photograph's only

  bool operator==(const PrepareSettings&) const = default;
};

inline constexpr double kMaxBlackLevel = 254;
inline constexpr double kMaxDenoise = 40;
inline constexpr double kMaxSmoothing = 5;
inline constexpr double kMaxStarSize = 40;
inline constexpr double kMaxFadePercent = 50;
inline constexpr double kMaxHotLevel = 255;
inline constexpr double kMaxVignetting = 50;
// "stars=remove": the star size a user means who asks for the stars to go without a size. It is
// also the size Auto uses.
inline constexpr double kDefaultStarSize = 12;

// Every step on, every strength Auto: what "auto" stands for.
inline PrepareSettings AutoPreparation() { return {}; }

// Reads the text form: "auto" (every step, every strength Auto), "off" (no step), or a
// comma-separated list of key=value in any order, each key at most once. What the list names
// runs, what it does not name does not:
//   black=auto|off|LEVEL        denoise=auto|off|H        smooth=auto|off|SIGMA
//   stars=auto|remove|keep|SIZE sides=auto|off|PERCENT[%] poles=auto|off|PERCENT[%]
//   lines=auto|remove|keep      jpeg=auto|soften|keep     hot=auto|off|LEVEL
//   vignetting=auto|off|PERCENT[%]                        trails=auto|remove|keep
// ("off" and "keep" switch a key off; "remove" is stars of kDefaultStarSize, lines removed and
// trails looked for on any picture; "soften" softens JPEG blocking wherever it is found or not).
// A number outside its range, an unknown key or value, or a repeated key fails as bad input, the
// message naming the text at fault.
Result<PrepareSettings> ParsePrepareSettings(const std::string& text);

// The text form of `settings`. Reading it back gives the same settings wherever they act: a step
// that is off comes back off with Auto strengths, and a smoothing or fade of 0 as not named.
std::string FormatPrepareSettings(const PrepareSettings& settings);

}  // namespace skyloom
