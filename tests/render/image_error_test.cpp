// Error figures and the heat map on images whose differences are known.
#include "render/image_error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skyloom {
namespace {

RgbImage Filled(std::uint8_t value) {
  RgbImage image;
  image.rgb.assign(RgbImage::kBytes, value);
  return image;
}

TEST(ImageErrorTest, FiguresOfKnownDifferences) {
  const RgbImage grey = Filled(100);
  ErrorFigures same = MeasureError(grey, grey);
  EXPECT_TRUE(std::isinf(same.psnr) && same.psnr > 0);
  EXPECT_EQ(same.meanAbsoluteError, 0);

  // Every channel 10 away: MSE 100, PSNR 20 log10(25.5).
  ErrorFigures uniform = MeasureError(Filled(110), grey);
  EXPECT_NEAR(uniform.psnr, 28.1308, 1e-4);
  EXPECT_DOUBLE_EQ(uniform.meanAbsoluteError, 10);

  // One channel of one pixel 255 away: MSE 255^2 / 921600, PSNR 10 log10(921600).
  RgbImage one = grey;
  one.Pixel(639, 479)[2] = 100 + 155;
  RgbImage other = grey;
  other.Pixel(639, 479)[2] = 0;
  ErrorFigures single = MeasureError(one, other);
  EXPECT_NEAR(single.psnr, 59.6454, 1e-4);
  EXPECT_DOUBLE_EQ(single.meanAbsoluteError, 255.0 / 921600);
}

TEST(ImageErrorTest, HeatMapFollowsTheRampOfTheMeanChannelError) {
  RgbImage render, picture;
  const struct {
    int x;
    std::uint8_t render[3], picture[3];
    std::uint8_t heat[3];
  } cases[] = {
      {0, {7, 7, 7}, {7, 7, 7}, {0, 0, 0}},              // no error: black
      {1, {16, 0, 32}, {0, 16, 16}, {110, 0, 150}},      // mean 16: purple
      {2, {0, 0, 0}, {8, 8, 8}, {55, 0, 75}},            // mean 8: half way to purple
      {3, {48, 48, 48}, {0, 0, 0}, {230, 20, 20}},       // mean 48: red
      {4, {255, 0, 255}, {0, 255, 0}, {255, 255, 255}},  // mean 255: white
      // The mean rounded to the nearest level: channel errors summing to 1 or 2 mod 3.
      {5, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},    // 1/3: black
      {6, {0, 2, 0}, {0, 0, 0}, {7, 0, 9}},    // 2/3: level 1
      {7, {3, 0, 1}, {0, 0, 0}, {7, 0, 9}},    // 4/3: level 1
      {8, {0, 0, 0}, {1, 2, 2}, {14, 0, 19}},  // 5/3: level 2
  };
  for (const auto& c : cases) {
    std::copy(c.render, c.render + 3, render.Pixel(c.x, 5));
    std::copy(c.picture, c.picture + 3, picture.Pixel(c.x, 5));
  }
  const RgbImage heat = ErrorHeatMap(render, picture);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(std::vector<int>(heat.Pixel(c.x, 5), heat.Pixel(c.x, 5) + 3),
              std::vector<int>(c.heat, c.heat + 3));
  }
}

}  // namespace
}  // namespace skyloom
