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

// The four steps run in this order, each only when switched on:
//   1. black point: the sky level and everything under it become 0, the rest is stretched back to
//      full range;
//   2. denoise: an edge-keeping non-local means filter, then an optional gentle smoothing;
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

  bool operator==(const PrepareSettings&) const = default;
};

inline constexpr double kMaxBlackLevel = 254;
inline constexpr double kMaxDenoise = 40;
inline constexpr double kMaxSmoothing = 5;
inline constexpr double kMaxStarSize = 40;
inline constexpr double kMaxFadePercent = 50;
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
//   lines=auto|remove|keep
// ("off" and "keep" switch a key off; "remove" is stars of kDefaultStarSize and lines removed).
// A number outside its range, an unknown key or value, or a repeated key fails as bad input, the
// message naming the text at fault.
Result<PrepareSettings> ParsePrepareSettings(const std::string& text);

// The text form of `settings`. Reading it back gives the same settings wherever they act: a step
// that is off comes back off with Auto strengths, and a smoothing or fade of 0 as not named.
std::string FormatPrepareSettings(const PrepareSettings& settings);

}  // namespace skyloom
