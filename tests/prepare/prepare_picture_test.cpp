// Each preparation step on a small picture with a known answer, Auto on synthetic skies, and Auto
// leaving drawn pictures alone.
#include "prepare/prepare_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace skyloom {
namespace {

// A grey picture whose level at (x, y) is level(x, y), clamped and rounded.
Picture Drawn(int width, int height, const std::function<double(int, int)>& level) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto grey = static_cast<std::uint8_t>(std::clamp(std::lround(level(x, y)), 0L, 255L));
      std::fill_n(picture.Pixel(x, y), 3, grey);
    }
  return picture;
}

// Adds normal noise of deviation `sigma` to every channel, the same for the same seed.
Picture Noisy(Picture picture, double sigma, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0, sigma);
  for (std::uint8_t& channel : picture.rgb)
    channel =
        static_cast<std::uint8_t>(std::clamp(std::lround(channel + normal(random)), 0L, 255L));
  return picture;
}

// Only the steps in `text` (the batch's text form).
PrepareSettings Only(const std::string& text) {
  const Result<PrepareSettings> settings = ParsePrepareSettings(text);
  EXPECT_TRUE(settings.ok()) << text;
  return settings.ok() ? settings.value() : PrepareSettings();
}

PreparedPicture Prepare(const Picture& picture, const PrepareSettings& settings) {
  const Result<PreparedPicture> prepared = PreparePicture(picture, settings);
  EXPECT_TRUE(prepared.ok()) << prepared.status().message();
  return prepared.ok() ? prepared.value() : PreparedPicture();
}

int Grey(const Picture& picture, int x, int y) { return picture.Pixel(x, y)[0]; }

double Gaussian(double dx, double dy, double sigma) {
  return std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
}

TEST(BlackPoint, TheLevelAndBelowBecome0AndTheRestStretchesToFullRange) {
  // Sky at 40, a patch at 140, a white pixel, one darker than the sky.
  const Picture picture = Drawn(8, 4, [](int x, int y) {
    if (x == 7 && y == 3) return 255.0;
    if (x == 0 && y == 0) return 10.0;
    return x >= 4 ? 140.0 : 40.0;
  });
  const Picture out = Prepare(picture, Only("black=40")).picture;
  EXPECT_EQ(Grey(out, 0, 0), 0);
  EXPECT_EQ(Grey(out, 1, 1), 0);
  EXPECT_EQ(Grey(out, 5, 1), 119);  // (140 - 40) * 255 / 215 = 118.6
  EXPECT_EQ(Grey(out, 7, 3), 255);
}

TEST(BlackPoint, AutoFindsTheSkyLevelWithinTwoLevels) {
  struct Case {
    double sky, gradient, noise;
  };
  // A flat sky, a graded one (light pollution rising to the right), a faint noisy one.
  const Case cases[] = {{30, 0, 3}, {20, 24, 4}, {8, 0, 2.5}};
  for (const Case& c : cases) {
    // A soft nebula over a third of the picture and a few stars on the sky.
    const Picture clean = Drawn(320, 240, [&](int x, int y) {
      double level = c.sky + c.gradient * x / 319.0 + 150 * Gaussian(x - 160, y - 120, 25);
      for (int star = 0; star < 12; ++star)
        level += 200 * Gaussian(x - (23 + 27 * star), y - (30 + 17 * star), 1.0);
      return level;
    });
    const PreparedPicture prepared = Prepare(Noisy(clean, c.noise, 7), Only("black=auto"));
    const double centreSky = c.sky + c.gradient / 2;
    EXPECT_NEAR(prepared.report.skyLevel, centreSky, 2) << c.sky << " + " << c.gradient;
    EXPECT_NEAR(prepared.report.noise, c.noise, 0.5) << c.sky << " + " << c.gradient;
    EXPECT_TRUE(prepared.report.raw);
    // The sky, near the left and right edges alike, is black but for a rare speck of noise.
    int black = 0, sky = 0;
    for (int y = 0; y < 240; ++y)
      for (int x : {2, 10, 310, 317}) ++sky, black += Grey(prepared.picture, x, y) == 0;
    EXPECT_GE(black, 0.9 * sky) << c.sky << " + " << c.gradient;
    // The nebula's middle keeps its light.
    EXPECT_GT(Grey(prepared.picture, 160, 120), 120);
  }
}

TEST(Denoise, AutoSmoothsTheNoiseOfARawSkyAndKeepsItsLevel) {
  const Picture noisy = Noisy(Drawn(160, 120, [](int, int) { return 100.0; }), 8, 11);
  const PreparedPicture prepared = Prepare(noisy, Only("denoise=auto,smooth=auto"));
  EXPECT_GT(prepared.report.denoiseStrength, 0);
  double sum = 0, squares = 0;
  for (std::uint8_t channel : prepared.picture.rgb) sum += channel, squares += channel * channel;
  const double mean = sum / prepared.picture.rgb.size();
  const double deviation = std::sqrt(squares / prepared.picture.rgb.size() - mean * mean);
  EXPECT_NEAR(mean, 100, 2);
  EXPECT_LT(deviation, 8.0 / 3);
}

TEST(Stars, AStarIsInpaintedToItsSurroundingsAndGasIsLeft) {
  // A sky at 60 with a slow slope, one star (a bright core with a faint glow), a broad cloud and a
  // long thin streak of gas.
  const auto sky = [](int x, int) { return 60 + 0.1 * x; };
  const Picture picture = Drawn(200, 150, [&](int x, int y) {
    return sky(x, y) + 190 * Gaussian(x - 50, y - 40, 1.2) + 20 * Gaussian(x - 50, y - 40, 3) +
           80 * Gaussian(x - 140, y - 90, 25) + (y == 130 && x >= 20 && x < 180 ? 60 : 0);
  });
  const PreparedPicture prepared = Prepare(picture, Only("stars=remove"));
  EXPECT_EQ(prepared.report.starsRemoved, 1);
  for (int y = 35; y <= 45; ++y)
    for (int x = 45; x <= 55; ++x)
      // The glow's rest beyond the inpainted disc (5 levels there) is what the fill starts from.
      EXPECT_NEAR(Grey(prepared.picture, x, y), sky(x, y), 6) << x << ", " << y;
  // The cloud and the streak are as they were.
  for (const auto& [x, y] : {std::pair{140, 90}, {120, 80}, {100, 130}, {30, 130}})
    EXPECT_EQ(Grey(prepared.picture, x, y), Grey(picture, x, y)) << x << ", " << y;
}

// Smoothing belongs to the denoise step but needs no filter strength: "denoise=off,smooth=2"
// smooths (the noise falls, an edge softens) where "denoise=off" alone leaves the picture as it is.
TEST(Denoise, SmoothingRunsWithoutTheFilter) {
  // At the grid's own size a grid pixel is a pixel: a sigma of 2 pixels.
  const Picture picture =
      Noisy(Drawn(640, 480, [](int x, int) { return x < 320 ? 60.0 : 180.0; }), 8, 3);
  EXPECT_EQ(Prepare(picture, Only("denoise=off")).picture, picture);
  const PreparedPicture smoothed = Prepare(picture, Only("denoise=off,smooth=2"));
  EXPECT_EQ(smoothed.report.denoiseStrength, 0);
  EXPECT_EQ(smoothed.report.smoothing, 2);
  double squares = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 160; ++x) squares += std::pow(Grey(smoothed.picture, x, y) - 60, 2);
  EXPECT_LT(std::sqrt(squares / (480 * 160)), 8.0 / 3);
  // Beside the edge, the levels now step by less than half the jump.
  EXPECT_GT(Grey(smoothed.picture, 319, 240), 60 + 120 / 4);
  EXPECT_LT(Grey(smoothed.picture, 320, 240), 180 - 120 / 4);
}

// What counts as a star is small both ways: streaks of gas as narrow as a star but longer than
// the star size one way (beyond it, within the reach of a star's rays, far beyond it) stay.
TEST(Stars, AStreakNarrowerThanAStarButLongerIsNotAStar) {
  const double sky = 40;
  for (const int length : {20, 40, 200}) {
    SCOPED_TRACE(length);
    // Stars of 12 grid pixels are 12 pixels here; the streak is 3 wide, across and down.
    for (const bool across : {true, false}) {
      const Picture picture = Drawn(640, 480, [&](int x, int y) {
        const int along = across ? x - 300 : y - 200, wide = across ? y - 240 : x - 320;
        return sky + (along >= 0 && along < length && wide >= 0 && wide < 3 ? 150 : 0) +
               200 * Gaussian(x - 100, y - 100, 1.2);
      });
      const PreparedPicture prepared = Prepare(picture, Only("stars=12"));
      EXPECT_EQ(prepared.report.starsRemoved, 1) << across;  // the star, not the streak
      EXPECT_NEAR(Grey(prepared.picture, 100, 100), sky, 8);
      const int x = across ? 300 + length / 2 : 321, y = across ? 241 : 200 + length / 2;
      EXPECT_EQ(Grey(prepared.picture, x, y), Grey(picture, x, y)) << across;
    }
  }
}

TEST(Stars, AutoRemovesTheStarsOfARawSkyOnly) {
  const auto starry = [](int x, int y) {
    return 200 * Gaussian(x - 30, y - 30, 1.0) + 200 * Gaussian(x - 90, y - 50, 1.5);
  };
  const Picture drawn = Drawn(120, 90, starry);
  EXPECT_EQ(Prepare(drawn, Only("stars=auto")).report.starsRemoved, 0);
  const Picture raw = Noisy(Drawn(120, 90, [&](int x, int y) { return 20 + starry(x, y); }), 3, 5);
  EXPECT_EQ(Prepare(raw, Only("stars=auto")).report.starsRemoved, 2);
}

TEST(Edges, TheFadeRampsSmoothlyOverTheChosenWidth) {
  // 20 pixels wide: a 25% fade is 5 pixels, t = 0.1, 0.3, ... 0.9 at the pixel centres, and
  // 255 t^2 (3 - 2 t) = 7.1, 55.1, 127.5, 199.9, 247.9.
  const Picture white = Drawn(20, 10, [](int, int) { return 255.0; });
  const Picture out = Prepare(white, Only("sides=25%")).picture;
  const int expected[20] = {7,   55,  128, 200, 248, 255, 255, 255, 255, 255,
                            255, 255, 255, 255, 255, 248, 200, 128, 55,  7};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(Grey(out, x, y), expected[x]) << x << ", " << y;
  // The poles' fade runs down the columns in the same way: 20% of 10 rows is 2 pixels.
  const Picture poles = Prepare(white, Only("poles=20%")).picture;
  const int down[10] = {40, 215, 255, 255, 255, 255, 255, 255, 215, 40};  // t = 0.25, 0.75
  for (int y = 0; y < 10; ++y) EXPECT_EQ(Grey(poles, 3, y), down[y]) << y;
}

// Both fades at once on a picture narrower than 200 pixels: each pixel is the product of its
// column's and its row's ramp, the widths taken of the width and of the height.
TEST(Edges, SideAndPoleFadesTogetherMultiplyTheirRamps) {
  const Picture white = Drawn(40, 30, [](int, int) { return 255.0; });
  const PreparedPicture prepared = Prepare(white, Only("sides=10%,poles=20%"));
  EXPECT_EQ(prepared.report.sidesPercent, 10);
  EXPECT_EQ(prepared.report.polesPercent, 20);
  const auto ramp = [](double distance, double width) {
    const double t = std::min(1.0, distance / width);
    return t * t * (3 - 2 * t);
  };
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const double factor = ramp(std::min(x, 39 - x) + 0.5, 4) * ramp(std::min(y, 29 - y) + 0.5, 6);
      EXPECT_EQ(Grey(prepared.picture, x, y), std::lround(255 * factor)) << x << ", " << y;
    }
}

// Auto fades a raw photograph's dark margins, each as wide as the narrower of its two sides, up
// to a tenth of the picture. A line of a margin may hold one brighter pixel in 200 (a faint star's
// rest): a picture under 200 pixels tall allows none in its side columns.
TEST(Edges, AutoFadesTheDarkMarginsOfARawPhotograph) {
  struct Case {
    int width, height;
    int side, pole;       // the dark margins drawn
    int speckColumn;      // a bright speck in the left margin, at this column (-1: none)
    double sides, poles;  // the fades Auto chooses, in percent
  };
  const Case cases[] = {
      {400, 300, 20, 15, 5, 5, 5},     // one speck in 300 is allowed
      {400, 300, 60, 45, -1, 10, 10},  // margins wider than a tenth: a tenth
      {150, 100, 10, 6, 3, 2, 6},      // no speck is allowed in 100: the margin ends there
      {150, 100, 9, 8, -1, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Picture picture = Noisy(Drawn(c.width, c.height, [](int, int) { return 40.0; }), 4, 9);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const bool margin =
            std::min(x, c.width - 1 - x) < c.side || std::min(y, c.height - 1 - y) < c.pole;
        if (margin)
          std::fill_n(picture.Pixel(x, y), 3, x == c.speckColumn && y == c.height / 2 ? 90 : 0);
      }
    const PreparedPicture prepared = Prepare(picture, Only("sides=auto,poles=auto"));
    EXPECT_TRUE(prepared.report.raw);
    EXPECT_DOUBLE_EQ(prepared.report.sidesPercent, c.sides);
    EXPECT_DOUBLE_EQ(prepared.report.polesPercent, c.poles);
  }
}

TEST(Edges, AFrameLineAlongAnEdgeIsInpaintedFromInside) {
  const auto scene = [](int x, int y) { return 30 + 100 * Gaussian(x - 160, y - 120, 50); };
  const Picture framed =
      Drawn(320, 240, [&](int x, int y) { return y < 2 || x == 319 ? 210.0 : scene(x, y); });
  const PreparedPicture prepared = Prepare(framed, Only("lines=remove"));
  EXPECT_EQ(prepared.report.edgeLinesRemoved, 3);
  for (int x = 0; x < 319; x += 7)
    for (int y = 0; y < 2; ++y)
      EXPECT_NEAR(Grey(prepared.picture, x, y), scene(x, y), 4) << x << ", " << y;
  for (int y = 2; y < 240; y += 7) EXPECT_NEAR(Grey(prepared.picture, 319, y), scene(319, y), 4);
  // A picture without a frame keeps its edges.
  const Picture plain = Drawn(320, 240, scene);
  EXPECT_EQ(Prepare(plain, Only("lines=remove")).picture, plain);
}

TEST(PreparePicture, AutoLeavesDrawnPicturesAlone) {
  const std::function<double(int, int)> pictures[] = {
      [](int, int) { return 0.0; },
      // A soft cloud on black.
      [](int x, int y) { return 180 * Gaussian(x - 160, y - 120, 45); },
      // A cloud filling the frame, nowhere black.
      [](int x, int y) { return 60 + 40 * std::sin(x / 25.0) * std::cos(y / 31.0); },
      // Stars kept on purpose on a black sky.
      [](int x, int y) {
        return 220 * Gaussian(x - 40, y - 40, 1.2) + 150 * Gaussian(x - 250, y - 170, 1.0);
      },
  };
  for (std::size_t i = 0; i < std::size(pictures); ++i) {
    const Picture drawn = Drawn(320, 240, pictures[i]);
    const PreparedPicture prepared = Prepare(drawn, AutoPreparation());
    EXPECT_FALSE(prepared.report.raw)
        << i << ": noise " << prepared.report.noise << ", sky " << prepared.report.skyLevel;
    EXPECT_TRUE(prepared.picture == drawn) << i;
  }
}

TEST(PreparePicture, ALargePictureIsPreparedAtTheWorkingSize) {
  const Picture large = Drawn(2000, 1500, [](int x, int y) { return (x + y) % 256; });
  const PreparedPicture prepared = Prepare(large, Only("off"));
  EXPECT_LE(std::int64_t{prepared.picture.width} * prepared.picture.height, kMaxWorkingPixels);
  EXPECT_NEAR(double(prepared.picture.width) / prepared.picture.height, 2000.0 / 1500, 0.01);
  EXPECT_EQ(prepared.report.workingWidth, prepared.picture.width);
  const Picture small = Drawn(64, 48, [](int x, int) { return 4 * x; });
  EXPECT_EQ(Prepare(small, Only("off")).picture, small);
}

TEST(PreparePicture, AnEmptyPictureFails) {
  const Result<PreparedPicture> prepared = PreparePicture(Picture(), AutoPreparation());
  ASSERT_FALSE(prepared.ok());
  EXPECT_NE(prepared.status().message().find("empty"), std::string::npos);
}

}  // namespace
}  // namespace skyloom
