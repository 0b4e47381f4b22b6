// The preview raster: grid addressing in twips, edge clamping, scaling and transparency.
#include "platform/preview_raster.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "mesh/grid.h"
#include "tests/support/memory_limit.h"
#include "tests/support/test_pictures.h"

namespace skyloom {
namespace {

using testing::AddressSpaceLimit;
using testing::HalvesPicture;

// A 640 x 480 picture whose every pixel differs from its neighbours: red = x, green = y,
// blue = (x + y) mod 256, so a wrong column or row shows at once.
QImage CoordinatePicture() {
  QImage picture(kGridWidth, kGridHeight, QImage::Format_RGB32);
  for (int y = 0; y < kGridHeight; ++y) {
    for (int x = 0; x < kGridWidth; ++x)
      picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  }
  return picture;
}

ColorValue Expected(int x, int y) { return MakeColorValue(x % 256, y % 256, (x + y) % 256); }

TEST(PreviewRasterTest, GridPicturesAreUsedPixelForPixel) {
  const PreviewRaster raster(CoordinatePicture());
  for (int x : {0, 1, 255, 256, 320, 638, 639}) {
    for (int y : {0, 1, 240, 478, 479}) {
      const int twipX = kPreviewLeft + 10 * x;
      const int twipY = kPreviewTop + 10 * y;
      EXPECT_EQ(raster.ColorAt(twipX, twipY), Expected(x, y)) << x << "," << y;
      EXPECT_EQ(raster.ColorAt(twipX + 9, twipY + 9), Expected(x, y)) << x << "," << y;
    }
  }
}

TEST(PreviewRasterTest, PointsBeyondTheGridReadTheNearestEdge) {
  const PreviewRaster raster(CoordinatePicture());
  const int right = kPreviewLeft + kPreviewWidth;
  const int bottom = kPreviewTop + kPreviewHeight;
  EXPECT_EQ(raster.ColorAt(right, bottom), Expected(639, 479));  // column 640, row 480
  EXPECT_EQ(raster.ColorAt(right + 5000, kPreviewTop), Expected(639, 0));
  EXPECT_EQ(raster.ColorAt(kPreviewLeft - 1, kPreviewTop - 1), Expected(0, 0));
  EXPECT_EQ(raster.ColorAt(0, bottom - 1), Expected(0, 479));
  EXPECT_EQ(raster.ColorAt(-2147483647, 2147483647), Expected(0, 479));
}

// A column read at once gives what point after point gives, on the grid, between its points and
// beyond its edges: for the black raster, a picture, and a picture set over another.
TEST(PreviewRasterTest, AColumnReadsAsItsPoints) {
  PreviewRaster black, picture(CoordinatePicture()), replaced(CoordinatePicture());
  ASSERT_TRUE(replaced.SetPicture(HalvesPicture(300, 200), "halves.png").ok());
  std::vector<int> twipYs;
  for (int twipY = kPreviewTop - 25; twipY <= kPreviewTop + kPreviewHeight + 25; twipY += 7)
    twipYs.push_back(twipY);
  std::vector<ColorValue> column(twipYs.size());
  for (const PreviewRaster* raster : {&black, &picture, &replaced}) {
    for (const int twipX : {0, kPreviewLeft, kPreviewLeft + 9, kPreviewLeft + 3195,
                            kPreviewLeft + kPreviewWidth, kPreviewLeft + kPreviewWidth + 400}) {
      raster->ColumnAt(twipX, twipYs.data(), static_cast<int>(twipYs.size()), column.data());
      for (std::size_t k = 0; k < twipYs.size(); ++k)
        ASSERT_EQ(column[k], raster->ColorAt(twipX, twipYs[k])) << twipX << "," << twipYs[k];
    }
  }
  EXPECT_NE(replaced.ColorAt(kPreviewLeft, kPreviewTop),
            replaced.ColorAt(kPreviewLeft + kPreviewWidth, kPreviewTop));
}

TEST(PreviewRasterTest, ColourValuesHoldRedInTheLowByte) {
  QImage picture(kGridWidth, kGridHeight, QImage::Format_RGB32);
  picture.fill(qRgb(0x12, 0x34, 0x56));
  EXPECT_EQ(PreviewRaster(picture).ColorAt(kPreviewLeft, kPreviewTop), 0x563412u);
}

TEST(PreviewRasterTest, OtherSizesAreStretchedOverTheWholeGrid) {
  for (const QSize size : {QSize(320, 240), QSize(1024, 768), QSize(7, 900)}) {
    const PreviewRaster raster(HalvesPicture(size.width(), size.height()));
    EXPECT_EQ(raster.raster().size(), QSize(kGridWidth, kGridHeight));
    EXPECT_EQ(raster.raster().format(), QImage::Format_RGB32);
    EXPECT_EQ(raster.ColorAt(kPreviewLeft, kPreviewTop), MakeColorValue(255, 0, 0)) << size.width();
    EXPECT_EQ(raster.ColorAt(kPreviewLeft + 6390, kPreviewTop + 4790), MakeColorValue(0, 0, 255))
        << size.width();
  }
}

TEST(PreviewRasterTest, TransparencyShowsBlackAndNothingIsAllBlack) {
  QImage picture(kGridWidth, kGridHeight, QImage::Format_ARGB32);
  picture.fill(qRgba(255, 255, 255, 0));
  EXPECT_EQ(PreviewRaster(picture).ColorAt(kPreviewLeft, kPreviewTop), 0u);
  EXPECT_EQ(PreviewRaster().ColorAt(kPreviewLeft, kPreviewTop), 0u);
  EXPECT_EQ(PreviewRaster(QImage()).raster().size(), QSize(kGridWidth, kGridHeight));
}

// A grey picture of 12000 x 12000 pixels takes 137 MB, and 549 MB as the colour picture it is
// scaled from, which the 256 MB left do not hold: the raster keeps the picture it had and the
// failure names the picture's source and size, as the window and the batch show it.
TEST(PreviewRasterTest, APictureBeyondTheMemoryLeftKeepsTheRasterAndSaysWhy) {
  PreviewRaster raster(CoordinatePicture());
  QImage grey(12000, 12000, QImage::Format_Grayscale8);
  ASSERT_FALSE(grey.isNull());
  grey.fill(200);
  Status set = Status::Ok();
  {
    const AddressSpaceLimit limit(rlim_t{256} << 20);
    set = raster.SetPicture(grey, "sky/big.png");
  }
  EXPECT_TRUE(set.badInput());
  EXPECT_EQ(set.message(),
            "sky/big.png (12000 x 12000 pixels): the picture is too large for memory "
            "(12000 \u00d7 12000)");
  EXPECT_EQ(raster.ColorAt(kPreviewLeft + 50, kPreviewTop + 70), Expected(5, 7));
  EXPECT_EQ(raster.raster().pixel(639, 479), qRgb(639 % 256, 479 % 256, (639 + 479) % 256));

  // With the memory back the same picture is set.
  ASSERT_TRUE(raster.SetPicture(grey, "sky/big.png").ok());
  EXPECT_EQ(raster.ColorAt(kPreviewLeft + 50, kPreviewTop + 70), MakeColorValue(200, 200, 200));
}

}  // namespace
}  // namespace skyloom
