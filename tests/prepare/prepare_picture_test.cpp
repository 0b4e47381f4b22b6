// Each preparation step on a small picture with a known answer, Auto on synthetic skies (also with
// the faults of amateur photographs: curved glow, colour cast, vignetting, hot pixels, trails,
// JPEG blocking), and Auto leaving drawn pictures alone.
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

// Each channel of `picture` scaled by its tint (red, green, blue) and lifted by lift(x, y) times
// the tint, then noise of deviation `sigma` added.
Picture Photographed(int width, int height, const std::function<double(int, int)>& scene,
                     const std::function<double(int, int)>& lift, const double tint[3],
                     double sigma, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0, sigma);
  Picture picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        picture.Pixel(x, y)[c] = static_cast<std::uint8_t>(
            std::clamp(std::lround(scene(x, y) + lift(x, y) * tint[c] + normal(random)), 0L, 255L));
  return picture;
}

// The share of the pixels of the rectangle whose three channels are all 0.
double BlackShare(const Picture& picture, int x0, int y0, int x1, int y1) {
  int black = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = picture.Pixel(x, y);
      black += p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
  return double(black) / ((x1 - x0) * (y1 - y0));
}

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

TEST(BlackPoint, AutoTakesACurvedCornerGlowAndAColourCastToBlack) {
  // A green-cast sky at 15 and a glow rising as a curve to the top-right corner (45 levels there,
  // none at the far corner), noise 3, a soft nebula in the middle. A plane through the sky leaves
  // the glow's corner lit and its middle tinted.
  const double cast[3] = {0.8, 1.3, 0.9};
  const auto glow = [](int x, int y) {
    const double near = 1 - std::hypot(319 - x, y) / std::hypot(320, 240);
    return 15 + 45 * near * near;
  };
  const auto nebula = [](int x, int y) { return 140 * Gaussian(x - 160, y - 120, 15); };
  const PreparedPicture prepared =
      Prepare(Photographed(320, 240, nebula, glow, cast, 3, 17), Only("black=auto"));
  EXPECT_TRUE(prepared.report.raw);
  EXPECT_NEAR(prepared.report.skyRise, 45, 5);
  // The corners and the edges' middles are black but for a rare speck of noise.
  for (const auto& [x0, y0] : {std::pair{0, 0}, {280, 0}, {0, 200}, {280, 200}, {140, 0}, {0, 100}})
    EXPECT_GE(BlackShare(prepared.picture, x0, y0, x0 + 40, y0 + 40), 0.85) << x0 << ", " << y0;
  // The green cast is measured and taken away: the nebula's middle is about as grey as it was
  // drawn (each channel is stretched back from its own black level, so not quite).
  EXPECT_GT(prepared.report.skyCast[1], 3);
  const std::uint8_t* middle = prepared.picture.Pixel(160, 120);
  EXPECT_GT(middle[0], 100);
  EXPECT_NEAR(middle[1], middle[0], 10);
  EXPECT_NEAR(middle[2], middle[0], 10);
  // The sky model shown is the sky taken away: glowing at the top right, not at the bottom left.
  ASSERT_EQ(prepared.report.skyModel.width, 320);
  EXPECT_GT(prepared.report.skyModel.Pixel(317, 2)[0],
            prepared.report.skyModel.Pixel(2, 237)[0] + 30);
}

TEST(BlackPoint, VignettingIsFoundAndItsLightGivenBack) {
  // A sky at 40 and two patches of 100 over it, one in the middle and one towards a corner, all
  // darkened by a vignetting that loses 30% at the corners.
  const int width = 320, height = 240;
  const auto kept = [&](int x, int y) {
    const double dx = x + 0.5 - width / 2.0, dy = y + 0.5 - height / 2.0;
    return 1 - 0.3 * (dx * dx + dy * dy) / (width * width / 4.0 + height * height / 4.0);
  };
  const auto patch = [](int x, int y, int cx, int cy) {
    return std::abs(x - cx) < 12 && std::abs(y - cy) < 12 ? 100.0 : 0.0;
  };
  const auto scene = [&](int x, int y) {
    return (40 + patch(x, y, 160, 120) + patch(x, y, 50, 40)) * kept(x, y);
  };
  const double grey[3] = {1, 1, 1};
  const Picture picture = Photographed(
      width, height, scene, [](int, int) { return 0.0; }, grey, 2, 5);
  const auto patchDifference = [](const Picture& out) {
    return Grey(out, 160, 120) - Grey(out, 50, 40);
  };
  const PreparedPicture found = Prepare(picture, Only("black=auto,vignetting=auto"));
  EXPECT_NEAR(found.report.vignettingPercent, 30, 6);
  EXPECT_NEAR(patchDifference(found.picture), 0, 6);
  // Without the vignetting step the corner's patch stays darker.
  EXPECT_GT(patchDifference(Prepare(picture, Only("black=auto")).picture), 15);
  // A sky without vignetting has none found.
  const Picture flat = Photographed(
      width, height, [&](int x, int y) { return 40 + patch(x, y, 160, 120); },
      [](int, int) { return 0.0; }, grey, 2, 5);
  EXPECT_EQ(Prepare(flat, Only("black=auto,vignetting=auto")).report.vignettingPercent, 0);
}

TEST(HotPixels, SinglePixelsFarAboveAllTheirNeighboursAreReplacedAndStarsStay) {
  const auto scene = [](int x, int y) { return 200 * Gaussian(x - 60, y - 50, 1.2); };
  const double grey[3] = {1, 1, 1};
  Picture raw = Photographed(
      160, 120, scene, [](int, int) { return 20.0; }, grey, 3, 9);
  const Picture starOnly = raw;
  // Hot pixels in one channel each, one on the edge; the star's brightest pixel is not one.
  const int hot[][3] = {{10, 10, 0}, {100, 30, 1}, {150, 110, 2}, {0, 70, 0}, {80, 90, 1}};
  for (const auto& [x, y, c] : hot) raw.Pixel(x, y)[c] = 255;
  const PreparedPicture prepared = Prepare(raw, Only("hot=auto"));
  EXPECT_EQ(prepared.report.hotPixels, int(std::size(hot)));
  for (const auto& [x, y, c] : hot)
    EXPECT_NEAR(prepared.picture.Pixel(x, y)[c], 20, 10) << x << ", " << y;
  EXPECT_EQ(prepared.picture.Pixel(60, 50)[0], starOnly.Pixel(60, 50)[0]);
  // A drawn picture keeps them under Auto; a level asked for removes them there too.
  Picture drawn = Drawn(
      160, 120, [&](int x, int y) { return scene(x, y) + 90 * Gaussian(x - 80, y - 60, 25); });
  drawn.Pixel(10, 10)[0] = 255;
  EXPECT_EQ(Prepare(drawn, Only("hot=auto")).picture, drawn);
  EXPECT_EQ(Prepare(drawn, Only("hot=100")).report.hotPixels, 1);
}

TEST(Trails, AStraightTrailIsInpaintedAndNebulaEdgesAndRowsOfStarsAreNot) {
  const double grey[3] = {1, 1, 1};
  const auto sky = [](int, int) { return 20.0; };
  // A trail 2 pixels wide at 80 levels from the left edge to the right one, over a soft nebula.
  const auto trail = [](int x, int y) {
    const double distance = std::abs(0.2 * x - y + 40) / std::hypot(0.2, 1.0);
    return distance < 1 ? 80.0 : 0.0;
  };
  const auto nebula = [](int x, int y) { return 90 * Gaussian(x - 200, y - 130, 40); };
  const Picture crossed = Photographed(
      400, 300, [&](int x, int y) { return nebula(x, y) + trail(x, y); }, sky, grey, 3, 21);
  const PreparedPicture prepared = Prepare(crossed, Only("trails=auto"));
  ASSERT_EQ(prepared.report.trails.size(), 1u);
  const TrailLine& found = prepared.report.trails[0];
  EXPECT_NEAR(std::atan2(found.y1 - found.y0, found.x1 - found.x0), std::atan(0.2), 0.02);
  EXPECT_GT(std::hypot(found.x1 - found.x0, found.y1 - found.y0), 380);
  for (int x = 10; x < 390; x += 20) {
    const int y = static_cast<int>(std::lround(0.2 * x + 40));
    EXPECT_NEAR(Grey(prepared.picture, x, y), 20 + nebula(x, y), 12) << x;
  }
  // Over gas that fills the red channel to white along most of it, the trail still stands out in
  // green and blue and is found.
  Picture saturated = crossed;
  for (int y = 0; y < 300; ++y)
    for (int x = 30; x < 370; ++x) saturated.Pixel(x, y)[0] = 255;
  const PreparedPicture overGas = Prepare(saturated, Only("trails=auto"));
  ASSERT_EQ(overGas.report.trails.size(), 1u);
  for (int x = 50; x < 350; x += 20) {
    const int y = static_cast<int>(std::lround(0.2 * x + 40));
    EXPECT_NEAR(overGas.picture.Pixel(x, y)[1], 20 + nebula(x, y), 12) << x;
  }
  // What is not a trail: the straight edge of a bright cloud, a dotted row of stars, a trail
  // shorter than a quarter of the grid's height.
  const std::function<double(int, int)> notTrails[] = {
      [](int x, int y) { return y > 0.2 * x + 100 ? 90.0 : 0.0; },
      [](int x, int y) {
        double level = 0;
        for (int k = 0; k < 20; ++k) level += 150 * Gaussian(x - (10 + 20 * k), y - 80, 1.2);
        return level;
      },
      [&](int x, int y) { return x < 40 ? trail(x, y) : 0.0; },
  };
  for (std::size_t i = 0; i < std::size(notTrails); ++i) {
    const Picture picture = Photographed(400, 300, notTrails[i], sky, grey, 3, 23);
    EXPECT_TRUE(Prepare(picture, Only("trails=auto")).report.trails.empty()) << i;
  }
  // A drawn picture keeps its trail under Auto; "remove" looks on any picture.
  const Picture drawn = Drawn(400, 300, trail);
  EXPECT_EQ(Prepare(drawn, Only("trails=auto")).picture, drawn);
  EXPECT_EQ(Prepare(drawn, Only("trails=remove")).report.trails.size(), 1u);
}

TEST(Jpeg, BlockingIsFoundAndSoftenedAndASmoothPictureIsLeft) {
  // Blocks of 8 x 8 pixels, each a shallow slope of its own level: what a JPEG of low quality
  // leaves of a smooth sky.
  std::mt19937 random(4);
  std::uniform_int_distribution<int> level(30, 38);
  std::vector<int> blockLevels(12 * 9);
  for (int& b : blockLevels) b = level(random);
  const Picture blocky = Drawn(
      96, 72, [&](int x, int y) { return blockLevels[(y / 8) * 12 + x / 8] + 0.25 * (x % 8); });
  const auto borderStep = [](const Picture& picture) {
    double sum = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 8; x < picture.width; x += 8)
        sum += std::abs(Grey(picture, x, y) - Grey(picture, x - 1, y));
    return sum;
  };
  const PreparedPicture prepared = Prepare(blocky, Only("jpeg=auto"));
  EXPECT_TRUE(prepared.report.jpegSoftened);
  EXPECT_GT(prepared.report.blockiness, 2);
  EXPECT_LT(borderStep(prepared.picture), 0.5 * borderStep(blocky));
  // A smooth picture has no blocks: Auto leaves it, "soften" changes next to nothing.
  const Picture smooth =
      Noisy(Drawn(96, 72, [](int x, int y) { return 40 + 0.5 * x + 0.3 * y; }), 2, 3);
  const PreparedPicture left = Prepare(smooth, Only("jpeg=auto"));
  EXPECT_FALSE(left.report.jpegSoftened);
  EXPECT_LT(left.report.blockiness, 1.15);
  EXPECT_EQ(left.picture, smooth);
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
      {400, 300, 20, 15, 5, 5, 5},                // one speck in 300 is allowed
      {400, 300, 60, 45, -1, 10, 10},             // margins wider than a tenth: a tenth
      {150, 100, 10, 6, 3, 100 * 10 / 150.0, 6},  // under 200 pixels one speck is allowed too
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

TEST(Edges, AutoFadesOverTheDarkMarginAndOverASeamThatWouldShow) {
  // Content at 100 levels (the right side at `right`), with ripples of `ripple` levels over it,
  // dark margins of marginX columns each side and marginY rows top and bottom, noise 2; `specks`
  // faint specks (30 levels) in column 2. Expected widths as percents of the width and height.
  struct Case {
    int width, height, marginX, marginY, specks;
    double right, ripple;
    double sides, poles;
  };
  const Case cases[] = {
      {640, 480, 20, 12, 0, 100, 0, 100 * 20 / 640.0, 100 * 12 / 480.0},
      // Under 200 pixels a column may still hold one speck, not two.
      {160, 120, 6, 5, 0, 100, 0, 100 * 6 / 160.0, 100 * 5 / 120.0},
      {160, 120, 6, 5, 1, 100, 0, 100 * 6 / 160.0, 100 * 5 / 120.0},
      {160, 120, 6, 5, 2, 100, 0, 100 * 2 / 160.0, 100 * 5 / 120.0},
      // A margin wider than a tenth is faded over a tenth.
      {320, 240, 60, 40, 0, 100, 0, 10, 10},
      // No margin: the sides of a sky are faded only where they differ where they meet; those of
      // a photograph with structure everywhere, no sky, are kept however they differ.
      {320, 240, 0, 0, 0, 100, 0, 0, 0},
      {320, 240, 0, 0, 0, 80, 0, 2, 0},
      {320, 240, 0, 0, 0, 60, 40, 0, 0},
  };
  for (const Case& c : cases) {
    Picture picture = Noisy(Drawn(c.width, c.height,
                                  [&](int x, int y) {
                                    if (x < c.marginX || x >= c.width - c.marginX ||
                                        y < c.marginY || y >= c.height - c.marginY)
                                      return 0.0;
                                    return (x >= c.width / 2 ? c.right : 100.0) +
                                           c.ripple * std::sin(x / 3.0) * std::cos(y / 4.0);
                                  }),
                            2, 13);
    for (int k = 0; k < c.specks; ++k) std::fill_n(picture.Pixel(2, 20 + 30 * k), 3, 30);
    const PrepareReport report = Prepare(picture, Only("sides=auto,poles=auto")).report;
    ASSERT_TRUE(report.raw);
    EXPECT_NEAR(report.sidesPercent, c.sides, 1e-9)
        << c.width << " x " << c.height << ", " << c.specks << " specks, right " << c.right;
    EXPECT_NEAR(report.polesPercent, c.poles, 1e-9) << c.width << " x " << c.height;
  }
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

TEST(PreparePicture, PicturesOfAFewPixelsArePreparedWithoutFailing) {
  const char* steps[] = {"auto", "black=10,denoise=5,smooth=1,stars=3,sides=10%,poles=10%",
                         "hot=10", "jpeg=soften,trails=remove,vignetting=20%", "lines=remove"};
  for (const auto& [width, height] : {std::pair{1, 1}, {2, 1}, {1, 2}, {7, 7}, {3, 40}}) {
    const Picture tiny =
        Noisy(Drawn(width, height, [](int x, int y) { return 60 + 10 * x + y; }), 4, 1);
    for (const char* text : steps) {
      const Result<PreparedPicture> prepared = PreparePicture(tiny, Only(text));
      ASSERT_TRUE(prepared.ok()) << width << " x " << height << " " << text << ": "
                                 << prepared.status().message();
      EXPECT_EQ(prepared->picture.width, width);
      EXPECT_EQ(prepared->picture.height, height);
    }
    // Too small to measure a sky: Auto leaves it as it is.
    EXPECT_EQ(Prepare(tiny, AutoPreparation()).picture, tiny) << width << " x " << height;
  }
}

TEST(PreparePicture, AnEmptyPictureFails) {
  const Result<PreparedPicture> prepared = PreparePicture(Picture(), AutoPreparation());
  ASSERT_FALSE(prepared.ok());
  EXPECT_NE(prepared.status().message().find("empty"), std::string::npos);
}

}  // namespace
}  // namespace skyloom
