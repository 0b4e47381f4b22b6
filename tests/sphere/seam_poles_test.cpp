// Seam and pole figures on pictures whose figures are known, their lines and their hints.
#include "sphere/seam_poles.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

void Fill(RgbImage* image, int left, int right, int top, int bottom, std::uint8_t r, std::uint8_t g,
          std::uint8_t b) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      std::uint8_t* p = image->Pixel(x, y);
      p[0] = r, p[1] = g, p[2] = b;
    }
  }
}

TEST(Seam, SidesThatMatchGiveZero) {
  RgbImage picture;
  Fill(&picture, 0, 639, 0, 479, 90, 40, 200);
  Fill(&picture, 200, 400, 100, 300, 255, 255, 0);
  const SeamFigures seam = MeasureSeam(picture);
  EXPECT_EQ(seam.meanLevels, 0);
  EXPECT_EQ(seam.largestLevels, 0);
  EXPECT_EQ(SeamHint(seam), "");
}

TEST(Seam, SidesThatDifferGiveTheirMeanAndLargestDifference) {
  RgbImage picture;
  Fill(&picture, 0, 0, 0, 479, 10, 20, 30);       // column 0
  Fill(&picture, 639, 639, 0, 479, 13, 20, 0);    // column 639: 3 + 0 + 30 levels apart
  Fill(&picture, 639, 639, 0, 119, 10, 20, 230);  // a quarter of the rows: 0 + 0 + 200
  const SeamFigures seam = MeasureSeam(picture);
  EXPECT_DOUBLE_EQ(seam.meanLevels, (360 * 33 + 120 * 200) / (3.0 * 480));
  EXPECT_EQ(seam.largestLevels, 200);
  EXPECT_NE(SeamHint(seam), "");
  EXPECT_EQ(SeamLine(seam), "Seam: 24.92 levels mean, 200 largest");
}

// Each figure alone brings its hint once it is above its limit: the mean above 4 levels, the
// largest step above 48, a pole's share above 5%.
TEST(Hints, EachFigureAloneAboveItsLimitBringsItsHint) {
  const struct {
    SeamFigures seam;
    bool hint;
  } seams[] = {{{4, 48}, false},    {{4.01, 0}, true}, {{0, 49}, true},
               {{3.99, 48}, false}, {{4, 200}, true},  {{60, 48}, true}};
  for (const auto& c : seams) {
    EXPECT_EQ(SeamHint(c.seam) != "", c.hint) << c.seam.meanLevels << ", " << c.seam.largestLevels;
  }
  const struct {
    PoleFigures poles;
    bool hint;
  } poles[] = {{{5, 5}, false}, {{5.01, 0}, true}, {{0, 5.01}, true}, {{4.99, 4.99}, false}};
  for (const auto& c : poles) {
    EXPECT_EQ(PolesHint(c.poles) != "", c.hint)
        << c.poles.topPercent << ", " << c.poles.bottomPercent;
  }
}

TEST(Poles, ShareOfPixelsBrighterThanEightLevelsInTheFirstAndLastFortyRows) {
  RgbImage filled;
  Fill(&filled, 0, 639, 0, 479, 0, 0, 9);  // one channel just above the threshold
  EXPECT_EQ(PolesLine(MeasurePoles(filled)), "Poles: 100.0% top, 100.0% bottom");
  EXPECT_NE(PolesHint(MeasurePoles(filled)), "");

  RgbImage faint;
  Fill(&faint, 0, 639, 0, 479, 8, 8, 8);
  const PoleFigures none = MeasurePoles(faint);
  EXPECT_EQ(none.topPercent, 0);
  EXPECT_EQ(none.bottomPercent, 0);
  EXPECT_EQ(PolesHint(none), "");

  RgbImage parts;
  Fill(&parts, 0, 319, 0, 39, 200, 0, 0);        // half of the top cap
  Fill(&parts, 0, 639, 40, 439, 255, 255, 255);  // the middle rows count for neither
  Fill(&parts, 0, 127, 479, 479, 0, 50, 0);      // 128 pixels of the bottom cap's 25600
  const PoleFigures some = MeasurePoles(parts);
  EXPECT_DOUBLE_EQ(some.topPercent, 50);
  EXPECT_DOUBLE_EQ(some.bottomPercent, 0.5);
  EXPECT_EQ(PolesLine(some), "Poles: 50.0% top, 0.5% bottom");
  EXPECT_EQ(PolesLine({12.5, 0}), "Poles: 12.5% top, 0.0% bottom");
  EXPECT_EQ(SeamLine({3.21, 41}), "Seam: 3.21 levels mean, 41 largest");
}

}  // namespace
}  // namespace skyloom
