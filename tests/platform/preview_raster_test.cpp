// The preview raster: grid addressing in twips, edge clamping, scaling, transparency, and loading.
#include "platform/preview_raster.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh/grid.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using skyloom::testing::ScratchFolder;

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

// A picture split in a left red and a right blue half.
QImage HalvesPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QPainter(&picture).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
  return picture;
}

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
// beyond its edges.
TEST(PreviewRasterTest, AColumnReadsAsItsPoints) {
  const PreviewRaster raster(CoordinatePicture());
  std::vector<int> twipYs;
  for (int twipY = kPreviewTop - 25; twipY <= kPreviewTop + kPreviewHeight + 25; twipY += 7)
    twipYs.push_back(twipY);
  std::vector<ColorValue> column(twipYs.size());
  for (const int twipX : {0, kPreviewLeft, kPreviewLeft + 9, kPreviewLeft + 3195,
                          kPreviewLeft + kPreviewWidth, kPreviewLeft + kPreviewWidth + 400}) {
    raster.ColumnAt(twipX, twipYs.data(), static_cast<int>(twipYs.size()), column.data());
    for (std::size_t k = 0; k < twipYs.size(); ++k)
      ASSERT_EQ(column[k], raster.ColorAt(twipX, twipYs[k])) << twipX << "," << twipYs[k];
  }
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

// A 2 x 1 GIF drawn by hand (Qt writes no GIF): a red pixel, then a blue one.
constexpr char kRedBlueGifBytes[] =
    "GIF89a\x02\x00\x01\x00\xF0\x00\x00"        // screen 2 x 1, global table of 2 colours
    "\xFF\x00\x00\x00\x00\xFF"                  // red, blue
    "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00"  // image at 0,0, 2 x 1
    "\x02\x02\x44\x0A\x00"                      // LZW, minimum code size 2: clear, 0, 1, end
    "\x3B";
const std::string kRedBlueGif(kRedBlueGifBytes, sizeof kRedBlueGifBytes - 1);

TEST(LoadPictureTest, ReadsTheCommonFormatsWhateverTheirName) {
  ScratchFolder folder;
  const QImage halves = HalvesPicture(64, 48);
  for (const char* format : {"PNG", "BMP", "JPG", "TIFF", "WEBP"}) {
    const QString file =
        QString::fromStdString((folder / (std::string("picture.") + format)).string());
    ASSERT_TRUE(halves.save(file, format));
    QImage loaded;
    const Status status = LoadPicture(file, &loaded);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(loaded.size(), QSize(64, 48)) << format;
    EXPECT_GT(qRed(loaded.pixel(2, 2)), 200) << format;
    EXPECT_GT(qBlue(loaded.pixel(60, 40)), 200) << format;
  }
  folder.Write("redblue.gif", kRedBlueGif);
  folder.Write("really-a-gif.jpg", kRedBlueGif);
  for (const char* name : {"redblue.gif", "really-a-gif.jpg"}) {
    QImage loaded;
    ASSERT_TRUE(LoadPicture(QString::fromStdString((folder / name).string()), &loaded).ok())
        << name;
    EXPECT_EQ(loaded.pixel(0, 0), qRgb(255, 0, 0)) << name;
    EXPECT_EQ(loaded.pixel(1, 0), qRgb(0, 0, 255)) << name;
  }
}

TEST(LoadPictureTest, TransparentPixelsComeOutBlack) {
  ScratchFolder folder;
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(qRgba(255, 255, 255, 0));
  const QString file = QString::fromStdString((folder / "clear.png").string());
  ASSERT_TRUE(picture.save(file));
  QImage loaded;
  ASSERT_TRUE(LoadPicture(file, &loaded).ok());
  EXPECT_FALSE(loaded.hasAlphaChannel());
  EXPECT_EQ(loaded.pixel(1, 1), qRgb(0, 0, 0));
}

TEST(LoadPictureTest, FailuresNameTheFileAndLeaveThePictureAlone) {
  ScratchFolder folder;
  folder.Write("notes.txt", "These are words, not pixels.\n");
  folder.Write("empty.png", "");
  std::string truncated;
  {
    const QString whole = QString::fromStdString((folder / "whole.png").string());
    ASSERT_TRUE(HalvesPicture(64, 48).save(whole));
    truncated = ScratchFolder::ReadFile(whole.toStdString()).substr(0, 40);
  }
  folder.Write("truncated.png", truncated);
  for (const char* name : {"notes.txt", "empty.png", "truncated.png", "missing.png", ""}) {
    const std::string path = (folder / name).string();
    QImage picture = HalvesPicture(8, 8);
    const QImage before = picture;
    const Status status = LoadPicture(QString::fromStdString(path), &picture);
    EXPECT_FALSE(status.ok()) << name;
    EXPECT_NE(status.message().find(path), std::string::npos) << status.message();
    EXPECT_EQ(picture, before) << name;
  }
}

TEST(LoadPictureTest, BigPicturesLoadWholeAndTheirFailuresGiveTheirSize) {
  ScratchFolder folder;
  const QString file = QString::fromStdString((folder / "big.png").string());
  ASSERT_TRUE(HalvesPicture(6000, 6000).save(file));
  QImage loaded;
  const Status status = LoadPicture(file, &loaded);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(loaded.size(), QSize(6000, 6000));
  const PreviewRaster raster(loaded);
  EXPECT_EQ(raster.ColorAt(kPreviewLeft, kPreviewTop), MakeColorValue(255, 0, 0));
  EXPECT_EQ(raster.ColorAt(kPreviewLeft + 6390, kPreviewTop + 4790), MakeColorValue(0, 0, 255));

  // The same picture cut short: its header still tells the size.
  folder.Write("cut.png", folder.Read("big.png").substr(0, 2000));
  const QString cut = QString::fromStdString((folder / "cut.png").string());
  const Status failed = LoadPicture(cut, &loaded);
  EXPECT_EQ(failed.message(),
            cut.toStdString() + " (6000 x 6000 pixels): Unable to read image data");
}

// Light, colour and fine stripes that differ all over, so that any change of scaling shows.
QImage DetailedPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.setPixel(x, y,
                       qRgb(((x * x + y * y) / 97 + (x ^ y)) % 256, x * 7 % 256, y * 3 % 256));
    }
  }
  return picture;
}

TEST(LoadPictureTest, PicturesTooLargeToDecodeWholeAreDecodedScaledCloseToTheWhole) {
  ScratchFolder folder;
  const struct {
    QSize size;
    QSize decoded;
  } cases[] = {
      {QSize(3000, 2400), QSize(2560, 1920)},
      {QSize(1000, 3000), QSize(1000, 1920)},
      // 300000 pixels are fewer than the budget's bytes, but their 1.2 MB are more.
      {QSize(3000, 100), QSize(2560, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.width());
    const QString file = QString::fromStdString((folder / "detailed.png").string());
    ASSERT_TRUE(DetailedPicture(c.size.width(), c.size.height()).save(file));
    QImage whole, scaled;
    ASSERT_TRUE(LoadPicture(file, &whole).ok());
    constexpr qint64 kSmallBudget = 1 << 20;
    const Status status = LoadPicture(file, &scaled, kSmallBudget);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(whole.size(), c.size);
    EXPECT_EQ(scaled.size(), c.decoded);
    // The rasters of both agree within two levels in every channel.
    const QImage a = PreviewRaster(whole).raster();
    const QImage b = PreviewRaster(scaled).raster();
    int largest = 0;
    for (int y = 0; y < kGridHeight; ++y) {
      for (int x = 0; x < kGridWidth; ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                            std::abs(qBlue(p) - qBlue(q))});
      }
    }
    EXPECT_LE(largest, 2);
  }
}

// A JPEG header claiming 65500 x 32787 pixels (the most its reader takes each way) (more than 2^31,
// which an int product of the two would wrap) over the data of 8 x 8: the reader fills what is
// missing with grey. It is decoded scaled; decoding it whole would take 8.6 GB, which the address
// space limit here refuses.
TEST(LoadPictureTest, PixelCountsBeyondTheRangeOfIntAreDecodedScaled) {
  ScratchFolder folder;
  QImage small(8, 8, QImage::Format_Grayscale8);
  small.fill(128);
  const QString file = QString::fromStdString((folder / "giant.jpg").string());
  ASSERT_TRUE(small.save(file, "JPG"));
  std::string bytes = folder.Read("giant.jpg");
  const std::size_t frame = bytes.find("\xFF\xC0");  // baseline frame: length, precision, h, w
  ASSERT_NE(frame, std::string::npos);
  for (const auto& [at, value] : {std::pair{frame + 5, 32787}, std::pair{frame + 7, 65500}}) {
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
  }
  folder.Write("giant.jpg", bytes);

  rlimit saved{};
  ::getrlimit(RLIMIT_AS, &saved);
  rlimit limited = saved;
  limited.rlim_cur = rlim_t{4} << 30;
  ::setrlimit(RLIMIT_AS, &limited);
  QImage loaded;
  const Status status = LoadPicture(file, &loaded);
  ::setrlimit(RLIMIT_AS, &saved);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(loaded.size(), QSize(4 * kGridWidth, 4 * kGridHeight));
}

}  // namespace
}  // namespace skyloom
