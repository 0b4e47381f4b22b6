// Where colours come from: the picture as stretched into the preview, addressed in window twips.
#pragma once

#include <cstdint>

namespace skyloom {

// A colour value: red in bits 0-7, green in bits 8-15, blue in bits 16-23.
using ColorValue = std::uint32_t;

inline constexpr ColorValue MakeColorValue(int red, int green, int blue) {
  return static_cast<ColorValue>(red) | static_cast<ColorValue>(green) << 8 |
         static_cast<ColorValue>(blue) << 16;
}

// One 8-bit channel of a colour value: 0 red, 1 green, 2 blue.
inline constexpr int ColorChannel(ColorValue color, int channel) {
  return static_cast<int>((color >> (8 * channel)) & 0xFF);
}

// The grey level of a colour, what the height map holds: (red + green + blue) / 3 rounded down.
inline constexpr int GreyLevel(int red, int green, int blue) { return (red + green + blue) / 3; }

inline constexpr int GreyLevel(ColorValue color) {
  return GreyLevel(ColorChannel(color, 0), ColorChannel(color, 1), ColorChannel(color, 2));
}

class ColorSource {
 public:
  virtual ~ColorSource() = default;
  // The colour value shown at window point (twipX, twipY) of the main window's client area.
  virtual ColorValue ColorAt(int twipX, int twipY) const = 0;
};

}  // namespace skyloom
