// How much the wrap onto the sphere will show in a render: the seam where its left and right
// sides meet, and the picture left near the poles, where the sphere pinches it. With the lines
// that skyloom-batch prints and the hints the windows show.
#pragma once

#include <string>

#include "mesh/rgb_image.h"

namespace skyloom {

// Columns 0 and 639 of a render meet on the sphere.
struct SeamFigures {
  double meanLevels = 0;  // the mean over the 480 rows and 3 channels of |column 0 - column 639|
  int largestLevels = 0;  // the largest of those differences
};

SeamFigures MeasureSeam(const RgbImage& render);

// The first and the last 40 rows of a render lie within 15 degrees of a pole.
inline constexpr int kPoleRows = 40;
// A pixel counts as picture, not sky, when a channel is above this many levels: faint noise
// in a black background does not.
inline constexpr int kPoleDarkLevels = 8;

struct PoleFigures {
  double topPercent = 0;     // of the pixels of rows 0..39, those with a channel above 8 levels
  double bottomPercent = 0;  // the same of rows 440..479
};

PoleFigures MeasurePoles(const RgbImage& render);

// "Seam: 3.21 levels mean, 41 largest"
std::string SeamLine(const SeamFigures& seam);
// "Poles: 12.5% top, 0.0% bottom"
std::string PolesLine(const PoleFigures& poles);

// A one-line hint naming the tip that helps when a figure is high, or "" when it is not.
std::string SeamHint(const SeamFigures& seam);
std::string PolesHint(const PoleFigures& poles);

}  // namespace skyloom
