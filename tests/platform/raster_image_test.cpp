// The renderer's images as Qt images: pixel for pixel both ways, and the atomic PNG writer.
#include "platform/raster_image.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"
#include "tests/support/small_file_system.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

RgbImage Pattern() {
  RgbImage image;
  for (int y = 0; y < RgbImage::kHeight; ++y)
    for (int x = 0; x < RgbImage::kWidth; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y),
      p[2] = static_cast<std::uint8_t>(x ^ y);
    }
  return image;
}

TEST(RasterImageTest, PixelsKeepTheirPlaceAndColourBothWays) {
  const RgbImage pattern = Pattern();
  const QImage qt = QImageOf(pattern);
  ASSERT_EQ(qt.size(), QSize(640, 480));
  EXPECT_EQ(qt.pixel(300, 7), qRgb(300 & 255, 7, 300 ^ 7));
  // Read in place from 32-bit lines, through pixel() from others.
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888, QImage::Format_RGBX8888}) {
    EXPECT_EQ(RgbImageOf(qt.convertToFormat(format)), pattern) << format;
  }
  // Another size is scaled to the grid first.
  QImage small(64, 48, QImage::Format_RGB32);
  small.fill(qRgb(10, 20, 30));
  const RgbImage scaled = RgbImageOf(small);
  EXPECT_EQ(std::vector<int>(scaled.Pixel(639, 479), scaled.Pixel(639, 479) + 3),
            (std::vector<int>{10, 20, 30}));
}

TEST(RasterImageTest, PngIsWrittenWholeOrNotAtAll) {
  ScratchFolder folder;
  ASSERT_TRUE(SavePng(Pattern(), folder / "render.png").ok());
  EXPECT_EQ(RgbImageOf(QImage(QString::fromStdString((folder / "render.png").string()))),
            Pattern());

  const Status status = SavePng(Pattern(), folder / "missing" / "render.png");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("missing/render.png"), std::string::npos) << status.message();
}

// On a full disk a small PNG still fits a write's buffer: only flushing it finds no room for it.
// The failure is reported and any file of that name stays whole, with no temporary file left.
TEST(RasterImageTest, AFullDiskFailsTheSaveEvenWhenOnlyTheCommitFindsIt) {
  const testing::SmallFileSystem disk(1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to fill: " << disk.reason();
  RgbImage black;  // a few hundred bytes as PNG
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing);
    std::filesystem::remove(disk / "filler");
    if (replacing) ASSERT_TRUE(SavePng(Pattern(), disk / "render.png").ok());
    const std::string before = replacing ? ScratchFolder::ReadFile(disk / "render.png") : "";
    disk.Fill();
    const std::filesystem::path path = disk / "render.png";
    const Status status = SavePng(black, path);
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.message().starts_with(path.string() + ": ")) << status.message();
    EXPECT_TRUE(status.message().ends_with("No space left on device")) << status.message();
    EXPECT_EQ(std::filesystem::exists(disk / "render.png"), replacing);
    if (replacing) EXPECT_EQ(ScratchFolder::ReadFile(disk / "render.png"), before);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(disk.path()))
      ++files;
    EXPECT_EQ(files, replacing ? 2u : 1u);  // the filler and the old render
  }
}

}  // namespace
}  // namespace skyloom
