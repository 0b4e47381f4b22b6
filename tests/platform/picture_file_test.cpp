// The picture loader: the formats, transparency, large pictures decoded whole or scaled, and
// hostile files: cut short, huge from a tiny header, not files at all, names that are not UTF-8.
#include "platform/picture_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mesh/grid.h"
#include "platform/preview_raster.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_pictures.h"

namespace skyloom {
namespace {

using testing::HalvesPicture;
using testing::ScratchFolder;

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

// The picture in every format the tests can write, with the format's name; a JPEG of few bytes
// too, which its reader takes in at one go.
std::vector<std::pair<std::string, std::string>> EveryFormat() {
  const QImage picture = DetailedPicture(640, 480);
  return {{"png", testing::Encoded(picture, "png")},
          {"jpeg", testing::Encoded(picture, "jpg")},
          {"jpeg", testing::Encoded(HalvesPicture(640, 480), "jpg")},
          {"bmp", testing::Encoded(picture, "bmp")},
          {"tiff", testing::Encoded(picture, "tiff")},
          {"webp", testing::Encoded(picture, "webp")},
          {"gif", testing::GreyGif(picture)}};
}

// A 2 x 1 GIF drawn by hand (Qt writes no GIF): a red pixel, then a blue one.
constexpr char kRedBlueGifBytes[] =
    "GIF89a\x02\x00\x01\x00\xF0\x00\x00"        // screen 2 x 1, global table of 2 colours
    "\xFF\x00\x00\x00\x00\xFF"                  // red, blue
    "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00"  // image at 0,0, 2 x 1
    "\x02\x02\x44\x0A\x00"                      // LZW, minimum code size 2: clear, 0, 1, end
    "\x3B";
const std::string kRedBlueGif(kRedBlueGifBytes, sizeof kRedBlueGifBytes - 1);

TEST(PictureFileTest, ReadsTheCommonFormatsWhateverTheirName) {
  ScratchFolder folder;
  const QImage halves = HalvesPicture(64, 48);
  for (const char* format : {"PNG", "BMP", "JPG"}) {
    const std::filesystem::path file = folder / (std::string("picture.") + format);
    ASSERT_TRUE(halves.save(QString::fromStdString(file.string()), format));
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
    ASSERT_TRUE(LoadPicture(folder / name, &loaded).ok()) << name;
    EXPECT_EQ(loaded.pixel(0, 0), qRgb(255, 0, 0)) << name;
    EXPECT_EQ(loaded.pixel(1, 0), qRgb(0, 0, 255)) << name;
  }
}

TEST(PictureFileTest, TransparentPixelsAreLaidOverBlack) {
  ScratchFolder folder;
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(qRgba(255, 255, 255, 0));
  picture.setPixel(2, 2, qRgba(200, 100, 50, 128));
  const std::filesystem::path file = folder / "clear.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
  QImage loaded;
  ASSERT_TRUE(LoadPicture(file, &loaded).ok());
  EXPECT_FALSE(loaded.hasAlphaChannel());
  EXPECT_EQ(loaded.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(loaded.pixel(2, 2), qRgb(100, 50, 25));  // half of each channel, rounded
}

TEST(PictureFileTest, FailuresNameTheFileAndLeaveThePictureAlone) {
  ScratchFolder folder;
  folder.Write("notes.txt", "These are words, not pixels.\n");
  folder.Write("empty.png", "");
  std::string truncated;
  {
    ASSERT_TRUE(
        HalvesPicture(64, 48).save(QString::fromStdString((folder / "whole.png").string())));
    truncated = folder.Read("whole.png").substr(0, 40);
  }
  folder.Write("truncated.png", truncated);
  for (const char* name : {"notes.txt", "empty.png", "truncated.png", "missing.png", ""}) {
    const std::string path = (folder / name).string();
    QImage picture = HalvesPicture(8, 8);
    const QImage before = picture;
    const Status status = LoadPicture(path, &picture);
    EXPECT_FALSE(status.ok()) << name;
    EXPECT_NE(status.message().find(path), std::string::npos) << status.message();
    EXPECT_EQ(picture, before) << name;
  }
}

TEST(PictureFileTest, BigPicturesLoadWholeAndTheirFailuresGiveTheirSize) {
  ScratchFolder folder;
  const std::filesystem::path file = folder / "big.png";
  ASSERT_TRUE(HalvesPicture(6000, 6000).save(QString::fromStdString(file.string())));
  QImage loaded;
  const Status status = LoadPicture(file, &loaded);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(loaded.size(), QSize(6000, 6000));
  const PreviewRaster raster(loaded);
  EXPECT_EQ(raster.ColorAt(kPreviewLeft, kPreviewTop), MakeColorValue(255, 0, 0));
  EXPECT_EQ(raster.ColorAt(kPreviewLeft + 6390, kPreviewTop + 4790), MakeColorValue(0, 0, 255));

  // The same picture cut short: its header still tells the size.
  folder.Write("cut.png", folder.Read("big.png").substr(0, 2000));
  const Status failed = LoadPicture(folder / "cut.png", &loaded);
  EXPECT_EQ(failed.message(),
            (folder / "cut.png").string() + " (6000 x 6000 pixels): the picture file ends early");
}

TEST(PictureFileTest, PicturesTooLargeToDecodeWholeAreDecodedScaledCloseToTheWhole) {
  ScratchFolder folder;
  const struct {
    QSize size;
    QSize decoded;
  } cases[] = {
      {QSize(3000, 2400), QSize(2560, 1920)},
      {QSize(1000, 3000), QSize(1000, 1920)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.width());
    const std::filesystem::path file = folder / "detailed.png";
    ASSERT_TRUE(DetailedPicture(c.size.width(), c.size.height())
                    .save(QString::fromStdString(file.string())));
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

TEST(PictureFileTest, WholeFilesOfEveryFormatLoadWhateverTheirNamesBytes) {
  ScratchFolder folder;
  for (const auto& [format, bytes] : EveryFormat()) {
    SCOPED_TRACE(format);
    ASSERT_FALSE(bytes.empty());
    const std::string name = "\xff\xfe-" + format;  // not UTF-8
    folder.Write(name, bytes);
    QImage loaded;
    const Status status = LoadPicture(folder / name, &loaded);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(loaded.size(), QSize(640, 480));
    EXPECT_EQ(loaded.format(), QImage::Format_RGB32);
  }
}

TEST(PictureFileTest, AFileCutShortFailsSayingSoInEveryFormat) {
  ScratchFolder folder;
  for (const auto& [format, bytes] : EveryFormat()) {
    for (const double kept : {0.18, 0.5, 0.9, 0.999}) {
      SCOPED_TRACE(format + " cut to " + std::to_string(kept));
      folder.Write("cut", testing::CutShort(bytes, kept));
      QImage picture(8, 8, QImage::Format_RGB32);
      picture.fill(Qt::red);
      const QImage before = picture;
      const Status status = LoadPicture(folder / "cut", &picture);
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(picture, before);
      // A cut WebP is refused by its reader, which reads the file whole and cannot tell why.
      const std::string reason =
          format == "webp" ? "Unable to read image data" : "the picture file ends early";
      const std::string withSize = (folder / "cut").string() + " (640 x 480 pixels): " + reason;
      const std::string withoutSize = (folder / "cut").string() + ": " + reason;
      EXPECT_TRUE(status.message() == withSize || status.message() == withoutSize)
          << status.message();
    }
  }
}

TEST(PictureFileTest, WhatIsNotAFileIsRefusedWithoutWaitingOnIt) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder");
  const struct {
    std::filesystem::path file;
    std::string reason;
  } cases[] = {
      {folder / "fifo", "not a picture file but a named pipe (FIFO)"},
      {"/dev/zero", "not a picture file but a character device"},
      {folder / "folder", "Is a directory"},
      {folder / "missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    QImage picture;
    const Status status = LoadPicture(c.file, &picture);
    EXPECT_EQ(status.message(), c.file.string() + ": " + c.reason);
    EXPECT_TRUE(picture.isNull());
  }
}

TEST(PictureFileTest, APictureTooLargeForMemoryIsRefusedFromItsHeader) {
  ScratchFolder folder;
  const std::string tiff = testing::HugeBlackTiff(30000, 30000);
  ASSERT_LT(tiff.size(), 16384u);
  folder.Write("huge.tiff", tiff);
  QImage picture;
  const Status status = LoadPicture(folder / "huge.tiff", &picture);
  EXPECT_EQ(status.message(), (folder / "huge.tiff").string() +
                                  " (30000 x 30000 pixels): the picture is too large for memory "
                                  "(30000 \u00d7 30000)");
  EXPECT_TRUE(picture.isNull());

  // Within the budget the same kind of file is a picture like any other.
  folder.Write("small.tiff", testing::HugeBlackTiff(300, 250));
  ASSERT_TRUE(LoadPicture(folder / "small.tiff", &picture).ok());
  EXPECT_EQ(picture.size(), QSize(300, 250));
  EXPECT_EQ(picture.pixel(299, 249), qRgb(0, 0, 0));
}

// A JPEG header claiming 65500 x 32787 pixels (the most its reader takes each way; more than 2^31,
// which an int product of the two would wrap) over the whole data of 8 x 8: the reader fills what
// is missing with grey. It is decoded scaled; decoding it whole would take 8.6 GB, which the
// address space limit here refuses.
TEST(PictureFileTest, PixelCountsBeyondTheRangeOfIntAreDecodedScaled) {
  ScratchFolder folder;
  QImage small(8, 8, QImage::Format_Grayscale8);
  small.fill(128);
  std::string bytes = testing::Encoded(small, "jpg");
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
  const Status status = LoadPicture(folder / "giant.jpg", &loaded);
  ::setrlimit(RLIMIT_AS, &saved);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(loaded.size(), QSize(4 * kGridWidth, 4 * kGridHeight));
}

// A GIF whose reader tells a picture of 1026 x 289 from its first frame but decodes the whole
// screen, 65535 x 289 (found by the fuzzer, then widened): with a small budget the load fails
// instead of taking its 76 MB; with the usual budget, it loads.
constexpr char kWideScreenGifBytes[] =
    "\x47\x49\x46\x38\x37\x61\xFF\xFF\x21\x01\x00\x00\x00\x2C\x01\x00"
    "\x40\x01\x01\x04\x00\x01\x00\x00\x00\xFA\x00\x03\xF7\x02\x01\x03"
    "\x00\x01\x00\x00\x00\x08\x00\x00\x00\x55\x01\x03\x00\x01\x00\x00"
    "\x00\x08\x00\x00\x00\x06\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00"
    "\x00\x11\x01\x04\x00\x03\x00\x00\x00\x7A\x00\x00\x00\x2B\x01\x03"
    "\x00\x00\x03\x00\x00\x00\x86\x7A\x00\x00\x00\x2B\x01\x03\x00\x00"
    "\x03\x00\x00\x00\x86\x00\x00\x00\x01\x00\x00\x21\x22\x22\x22\xE7"
    "\xE7\x41\xE7\x00\x3B";
const std::string kWideScreenGif(kWideScreenGifBytes, sizeof kWideScreenGifBytes - 1);

TEST(PictureFileTest, APictureLargerThanItsHeaderSaysIsHeldToTheBudget) {
  ScratchFolder folder;
  folder.Write("wide.gif", kWideScreenGif);
  QImage picture;
  constexpr qint64 kSmallBudget = qint64(16) << 20;
  const Status status = LoadPicture(folder / "wide.gif", &picture, kSmallBudget);
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(
      status.message().starts_with((folder / "wide.gif").string() + " (1026 x 289 pixels): "))
      << status.message();
  EXPECT_TRUE(picture.isNull());

  ASSERT_TRUE(LoadPicture(folder / "wide.gif", &picture).ok());
  EXPECT_EQ(picture.size(), QSize(65535, 289));
}

// A TIFF of 300 x 250 pixels in 143 bytes (found by the fuzzer) whose one strip libtiff would
// allocate and fill at 2.2 GB before decoding a pixel, outside Qt's allocation limit: refused from
// its first directory, at once.
constexpr char kHugeStripTiffBytes[] =
    "\x49\x49\x2A\x00\x08\x00\x00\x00\x09\x00\x00\x01\x04\x00\x01\x00"
    "\x00\x00\x2C\x01\x00\x00\x01\x01\x04\x00\x01\x00\x00\x00\xFA\x00"
    "\x00\x00\x02\x01\x03\x00\x01\x00\x00\x00\x08\x00\x00\x00\x03\x01"
    "\x03\x00\x01\x00\x00\x00\x08\x00\x00\x00\x06\x01\x03\x00\x01\x00"
    "\x00\x00\x01\x00\x00\x00\x11\x01\x04\x00\x03\x00\x00\x00\x7A\x00"
    "\x00\x00\x15\x01\x03\x00\x01\x00\x00\x00\x01\x78\xDA\xED\xC1\x31"
    "\x01\x00\x00\x00\xC2\xA0\xF5\x4F\x6D\x09\x4F\xA0\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x3E\x06\x75\x30\x00\x01";
const std::string kHugeStripTiff(kHugeStripTiffBytes, sizeof kHugeStripTiffBytes - 1);

TEST(PictureFileTest, ATiffWhoseStripsWouldTakeMoreThanThePictureMayIsRefused) {
  ScratchFolder folder;
  folder.Write("strip.tiff", kHugeStripTiff);
  QImage picture;
  const Status status = LoadPicture(folder / "strip.tiff", &picture);
  EXPECT_EQ(status.message(),
            (folder / "strip.tiff").string() +
                " (300 x 250 pixels): the picture file asks for 2197 MB of "
                "memory for one strip or tile of it, more than a picture may take");
  EXPECT_TRUE(picture.isNull());
}

TEST(PictureFileTest, AStopRequestEndsTheLoad) {
  ScratchFolder folder;
  folder.Write("picture.png", testing::Encoded(DetailedPicture(640, 480), "png"));
  QImage picture;
  int asked = 0;
  const Status status =
      LoadPicture(folder / "picture.png", &picture, kWholeDecodeBytes, [&] { return ++asked > 3; });
  EXPECT_TRUE(status.message().starts_with((folder / "picture.png").string()));
  EXPECT_TRUE(status.message().ends_with(": interrupted")) << status.message();
  EXPECT_TRUE(picture.isNull());
}

}  // namespace
}  // namespace skyloom
