// The preparation run in its module against the same preparation linked into the test: one code,
// so the same picture and report to the byte.
#include "pipeline/picture_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "prepare/prepare_picture.h"

namespace skyloom {
namespace {

// A photographed sky in small: a lifted, sloping background with sensor noise, a few stars and a
// bright line along the top edge, so that every Auto step has work to do.
Picture RawSky() {
  Picture picture(96, 72);
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 2.5);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double level = 18 + 0.05 * x + (y == 0 ? 120 : 0) + noise(random);
        picture.Pixel(x, y)[c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
      }
  for (const auto& [x, y] : {std::pair{20, 30}, {50, 40}, {70, 20}})
    std::fill_n(picture.Pixel(x, y), 3, 230);
  return picture;
}

TEST(PicturePreparationTest, TheModuleGivesWhatTheStepsGiveInProcess) {
  const Picture raw = RawSky();
  for (const char* steps : {"auto", "black=6,denoise=off,stars=off,sides=10%,poles=0%"}) {
    SCOPED_TRACE(steps);
    const Result<PrepareSettings> settings = ParsePrepareSettings(steps);
    ASSERT_TRUE(settings.ok()) << settings.status().message();
    const Result<PreparedPicture> inModule = PreparePictureInModule(raw, settings.value());
    const Result<PreparedPicture> inProcess = PreparePicture(raw, settings.value());
    ASSERT_TRUE(inModule.ok()) << inModule.status().message();
    ASSERT_TRUE(inProcess.ok()) << inProcess.status().message();
    EXPECT_NE(inModule->picture, raw);
    EXPECT_EQ(inModule->picture, inProcess->picture);
    EXPECT_EQ(inModule->report.blackLevel, inProcess->report.blackLevel);
    EXPECT_EQ(inModule->report.starsRemoved, inProcess->report.starsRemoved);
    EXPECT_EQ(inModule->report.sidesPercent, inProcess->report.sidesPercent);
  }
}

TEST(PicturePreparationTest, AFailureInTheModuleComesBackAsItsStatus) {
  const Result<PreparedPicture> empty = PreparePictureInModule(Picture(), PrepareSettings());
  const Result<PreparedPicture> expected = PreparePicture(Picture(), PrepareSettings());
  ASSERT_FALSE(expected.ok());
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.status().message(), expected.status().message());
}

}  // namespace
}  // namespace skyloom
