// The picture loader: the formats, transparency, large pictures decoded whole or reduced, and
// hostile files: cut short, huge from a tiny header, not files at all, names that are not UTF-8.
#include "platform/picture_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mesh/grid.h"
#include "platform/picture_reduced.h"
#include "platform/preview_raster.h"
#include "tests/platform/picture_png_writer.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/memory_limit.h"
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

// The largest difference in a channel between the preview rasters of two pictures.
int RasterDifference(const QImage& a, const QImage& b) {
  const QImage p = PreviewRaster(a).raster(), q = PreviewRaster(b).raster();
  int largest = 0;
  for (int y = 0; y < kGridHeight; ++y) {
    for (int x = 0; x < kGridWidth; ++x) {
      const QRgb s = p.pixel(x, y), t = q.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(s) - qRed(t)), std::abs(qGreen(s) - qGreen(t)),
                          std::abs(qBlue(s) - qBlue(t))});
    }
  }
  return largest;
}

// The mean difference of a channel between the preview rasters of two pictures.
double MeanRasterDifference(const QImage& a, const QImage& b) {
  const QImage p = PreviewRaster(a).raster(), q = PreviewRaster(b).raster();
  double sum = 0;
  for (int y = 0; y < kGridHeight; ++y) {
    for (int x = 0; x < kGridWidth; ++x) {
      const QRgb s = p.pixel(x, y), t = q.pixel(x, y);
      sum += std::abs(qRed(s) - qRed(t)) + std::abs(qGreen(s) - qGreen(t)) +
             std::abs(qBlue(s) - qBlue(t));
    }
  }
  return sum / (3.0 * kGridWidth * kGridHeight);
}

// A photograph-like picture: a glow, ripples some 200 pixels long, and single-pixel stars.
QImage PhotoPicture(int width, int height) {
  std::vector<double> glowX(width), rippleX(width), glowY(height), rippleY(height);
  for (int x = 0; x < width; ++x) {
    glowX[x] = std::exp(-std::pow((x - width / 2.0) / (width / 3.0), 2));
    rippleX[x] = std::sin(x / 30.0);
  }
  for (int y = 0; y < height; ++y) {
    glowY[y] = std::exp(-std::pow((y - height / 2.0) / (height / 3.0), 2));
    rippleY[y] = std::cos(y / 40.0);
  }
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double glow = glowX[x] * glowY[y], ripple = 0.5 + 0.5 * rippleX[x] * rippleY[y];
      const bool star = (x * 7919 + y * 104729) % 1009 == 0;
      line[x] = star ? qRgb(255, 255, 255)
                     : qRgb(int(200 * glow + 40 * ripple), int(150 * glow * ripple + 20),
                            int(250 * glow * (1 - ripple / 2)));
    }
  }
  return picture;
}

// Limits under which every picture is decoded reduced.
constexpr DecodeLimits kReduceAll{.wholePixels = 1};

TEST(PictureFileTest, PicturesAboveTheWholeSizeAreDecodedReducedCloseToTheWhole) {
  ScratchFolder folder;
  // Reduced by 2, with a short last column of blocks.
  const QImage picture = PhotoPicture(5121, 3840);
  // Read row by row, decoded scaled by its reader, decoded whole.
  for (const char* format : {"png", "jpg", "bmp"}) {
    SCOPED_TRACE(format);
    if (format == std::string("png")) {
      // Quicker to write than Qt's encoder, for a picture this large.
      ASSERT_TRUE(testing::WritePng(
          folder / "photo", picture.width(), picture.height(), {PNG_COLOR_TYPE_RGB, 8},
          [&](std::uint32_t y, std::vector<png_byte>* row) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(int(y)));
            for (int x = 0; x < picture.width(); ++x) {
              (*row)[3 * x] = png_byte(qRed(line[x]));
              (*row)[3 * x + 1] = png_byte(qGreen(line[x]));
              (*row)[3 * x + 2] = png_byte(qBlue(line[x]));
            }
          }));
    } else {
      folder.Write("photo", testing::Encoded(picture, format));
    }
    QImage whole, reduced;
    ASSERT_TRUE(LoadPicture(folder / "photo", &whole).ok());
    const Status status = LoadPicture(folder / "photo", &reduced, {.wholePixels = 1 << 24});
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(whole.size(), picture.size());
    EXPECT_EQ(reduced.size(), QSize(2561, 1920));
    EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
    // The rasters of both agree within half a level on the whole, and everywhere but where a star
    // falls on the edge between two raster pixels, and so to the one or the other: its 255
    // levels over the 64 pixels of a raster pixel.
    EXPECT_LE(RasterDifference(whole, reduced), 8);
    EXPECT_LE(MeanRasterDifference(whole, reduced), 0.5);
  }
}

// PNG files as large as the format's common readers take, written a row at a time: a left half
// of one colour and a right half of another.
struct HugePng {
  const char* name;
  testing::PngKind kind;
  std::uint32_t width, height;
  QSize reduced;
  QRgb left, right;
};

// Each its own test, for the time a picture this large takes to write and read.
class HugePngTest : public ::testing::TestWithParam<HugePng> {};

TEST_P(HugePngTest, LoadsReducedInLittleMemory) {
  ScratchFolder folder;
  const HugePng& c = GetParam();
  // Every row is the same.
  const int bytes = c.kind.depth / 8;
  std::vector<png_byte> line(std::size_t{3} * bytes * c.width);
  for (std::uint32_t x = 0; x < c.width; ++x) {
    const QRgb colour = x < c.width / 2 ? c.left : c.right;
    const int values[] = {qRed(colour), qGreen(colour), qBlue(colour)};
    for (int k = 0; k < 3; ++k) {
      const int wide = values[k] == 128 ? 0x8000 : values[k] * 257;
      line[(x * 3 + k) * bytes] = png_byte(bytes == 2 ? wide >> 8 : values[k]);
      if (bytes == 2) line[(x * 3 + k) * bytes + 1] = png_byte(wide);
    }
  }
  ASSERT_TRUE(testing::WritePng(folder / "huge.png", c.width, c.height, c.kind,
                                [&](std::uint32_t, std::vector<png_byte>* row) { *row = line; }));
  QImage picture;
  Status status = Status::Ok();
  {
    // Far less than the whole picture, 1.1 GB at 16 bits and 1 GB at 8.
    const testing::AddressSpaceLimit limit(std::size_t{300} << 20);
    status = LoadPicture(folder / "huge.png", &picture);
  }
  ASSERT_TRUE(status.ok()) << status.message();
  ASSERT_EQ(picture.size(), c.reduced);
  EXPECT_EQ(picture.pixel(0, 0), c.left);
  EXPECT_EQ(picture.pixel(c.reduced.width() - 1, c.reduced.height() - 1), c.right);
  // The block across the middle holds some of each half.
  const int factor = ReductionFactor(QSize(int(c.width), int(c.height)));
  const int across = int(c.width / 2) / factor;
  if (int(c.width / 2) % factor != 0) {
    const int leftPixels = int(c.width / 2) % factor;
    const auto mean = [&](int l, int r) {
      return (l * leftPixels + r * (factor - leftPixels) + factor / 2) / factor;
    };
    EXPECT_EQ(picture.pixel(across, 0),
              qRgb(mean(qRed(c.left), qRed(c.right)), mean(qGreen(c.left), qGreen(c.right)),
                   mean(qBlue(c.left), qBlue(c.right))));
  }
}

// 0x8000 of 16 bits is 127.5 of 8: rounded up, where cutting the low byte gives 127.
INSTANTIATE_TEST_SUITE_P(PictureFileTest, HugePngTest,
                         ::testing::Values(HugePng{"bits16",
                                                   {PNG_COLOR_TYPE_RGB, 16},
                                                   12000,
                                                   12000,
                                                   {2400, 2400},
                                                   qRgb(128, 0, 255),
                                                   qRgb(0, 255, 128)},
                                           HugePng{"bits8",
                                                   {PNG_COLOR_TYPE_RGB, 8},
                                                   16384,
                                                   16383,
                                                   {2341, 2341},
                                                   qRgb(255, 0, 0),
                                                   qRgb(0, 0, 255)}),
                         [](const ::testing::TestParamInfo<HugePng>& info) {
                           return std::string(info.param.name);
                         });

TEST(PictureFileTest, PicturesUpToTheWholeSizeAreDecodedWhole) {
  ScratchFolder folder;
  const testing::PngKind kind{PNG_COLOR_TYPE_GRAY, 8};
  const auto grey = [](std::uint32_t y, std::vector<png_byte>* row) {
    std::fill(row->begin(), row->end(), png_byte(y));
  };
  ASSERT_EQ(kWholeDecodePixels, 8192 * 8192);
  ASSERT_TRUE(testing::WritePng(folder / "largest.png", 8192, 8192, kind, grey));
  ASSERT_TRUE(testing::WritePng(folder / "larger.png", 8192, 8193, kind, grey));
  QImage picture;
  ASSERT_TRUE(LoadPicture(folder / "largest.png", &picture).ok());
  EXPECT_EQ(picture.size(), QSize(8192, 8192));
  EXPECT_EQ(picture.pixel(0, 300), qRgb(44, 44, 44));
  ASSERT_TRUE(LoadPicture(folder / "larger.png", &picture).ok());
  EXPECT_EQ(picture.size(), QSize(2731, 2731));
  // Rows 300 to 302, 44, 45 and 46.
  EXPECT_EQ(picture.pixel(0, 100), qRgb(45, 45, 45));

  // A reduced picture that still does not fit the memory a decode may take.
  folder.Write("small.png", testing::Encoded(HalvesPicture(640, 480), "png"));
  const Status status =
      LoadPicture(folder / "small.png", &picture, {.wholePixels = 1, .bytes = 1000});
  EXPECT_EQ(status.message(), (folder / "small.png").string() +
                                  " (640 x 480 pixels): the picture is too large for memory "
                                  "(640 \u00d7 480)");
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
    // The reduced route, at the size it is used at (its own), gives the same picture.
    QImage reduced;
    const Status routed = LoadPicture(folder / name, &reduced, kReduceAll);
    ASSERT_TRUE(routed.ok()) << routed.message();
    EXPECT_EQ(reduced.size(), QSize(640, 480));
    EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
    // Lossy WebP aside: scaling, libwebp takes its colours from the half-size chroma planes
    // without smoothing them, which only a reduction by 2 or more (all it does here) hides.
    if (format != "webp") EXPECT_LE(RasterDifference(loaded, reduced), format == "png" ? 0 : 1);
  }
}

TEST(PictureFileTest, AFileCutShortFailsSayingSoInEveryFormat) {
  ScratchFolder folder;
  for (const auto& [format, bytes] : EveryFormat()) {
    for (const double kept : {0.18, 0.5, 0.9, 0.999}) {
      for (const bool reduce : {false, true}) {
        SCOPED_TRACE(format + " cut to " + std::to_string(kept) + (reduce ? ", reduced" : ""));
        folder.Write("cut", testing::CutShort(bytes, kept));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QImage before = picture;
        const Status status =
            LoadPicture(folder / "cut", &picture, reduce ? kReduceAll : DecodeLimits{});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(picture, before);
        // Qt's WebP reader reads the file whole and cannot tell why it fails; the reduced one can.
        const std::string reason = format == "webp" && !reduce ? "Unable to read image data"
                                                               : "the picture file ends early";
        const std::string withSize = (folder / "cut").string() + " (640 x 480 pixels): " + reason;
        const std::string withoutSize = (folder / "cut").string() + ": " + reason;
        EXPECT_TRUE(status.message() == withSize || status.message() == withoutSize)
            << status.message();
      }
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
  EXPECT_EQ(loaded.size(), QSize(3275, 1640));  // reduced by 20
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
  const Status status = LoadPicture(folder / "wide.gif", &picture, {.bytes = kSmallBudget});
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
  // Files of many reads (the reduced WebP reader reads blocks of 64 KB; Qt's reads it at once).
  const struct {
    const char* format;
    QSize size;
    DecodeLimits limits;
  } cases[] = {
      {"png", {640, 480}, {}}, {"png", {640, 480}, kReduceAll}, {"webp", {3000, 2000}, kReduceAll}};
  for (const auto& [format, size, limits] : cases) {
    folder.Write("picture", testing::Encoded(DetailedPicture(size.width(), size.height()), format));
    {
      SCOPED_TRACE(std::string(format) + (limits.wholePixels == 1 ? ", reduced" : ""));
      QImage picture;
      int asked = 0;
      const Status status =
          LoadPicture(folder / "picture", &picture, limits, [&] { return ++asked > 3; });
      EXPECT_TRUE(status.message().starts_with((folder / "picture").string()));
      EXPECT_TRUE(status.message().ends_with(": interrupted")) << status.message();
      EXPECT_TRUE(picture.isNull());
    }
  }
}

}  // namespace
}  // namespace skyloom
