// Pictures decoded reduced: the size they are reduced to, and the PNG and WebP decoders against the
// whole picture (as Qt decodes it) reduced by hand, over every kind of PNG, transparency and
// interlacing included, and over files cut short or damaged.
#include "platform/picture_reduced.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRgba64>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/grid.h"
#include "tests/platform/picture_png_writer.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::PngKind;
using testing::ScratchFolder;

TEST(PictureReducedTest, ReducedPicturesStayTwiceTheSizeTheyAreUsedAt) {
  const struct {
    QSize size;
    int factor;
    QSize reduced;
  } cases[] = {
      {{16384, 16383}, 7, {2341, 2341}},   {{12000, 12000}, 5, {2400, 2400}},
      {{65500, 32787}, 20, {3275, 1640}},  {{5120, 3840}, 2, {2560, 1920}},
      {{20000, 2000}, 2, {10000, 1000}},    // held by the raster's rows
      {{100000, 1000}, 1, {100000, 1000}},  // too few rows to reduce at all
      {{2560, 1920}, 1, {2560, 1920}},     {{640, 480}, 1, {640, 480}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()));
    EXPECT_EQ(ReductionFactor(c.size), c.factor);
    EXPECT_EQ(ReducedSize(c.size, c.factor), c.reduced);
    // Twice the raster each way, four times the 1280 x 960 pixels the preparation works on.
    EXPECT_GE(c.reduced.width(), std::min(c.size.width(), 2 * kGridWidth));
    EXPECT_GE(c.reduced.height(), std::min(c.size.height(), 2 * kGridHeight));
    EXPECT_GE(qint64(c.reduced.width()) * c.reduced.height(),
              std::min(qint64(c.size.width()) * c.size.height(), qint64(4) * 1280 * 960));
  }
}

// A sample value that runs through every value of 16 bits over a picture.
std::uint32_t Sample(std::uint32_t x, std::uint32_t y, int channel) {
  std::uint32_t h = x * 73856093u ^ y * 19349663u ^ std::uint32_t(channel + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ h >> 15;
}

int ChannelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Rows of pseudo-random samples of `kind`, packed as PNG packs them.
testing::PngRows RandomRows(std::uint32_t width, const PngKind& kind) {
  return [width, kind](std::uint32_t y, std::vector<png_byte>* row) {
    std::fill(row->begin(), row->end(), 0);
    const int channels = ChannelsOf(kind.colorType);
    std::size_t bit = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c, bit += kind.depth) {
        const std::uint32_t value = Sample(x, y, c) & ((1u << kind.depth) - 1);
        if (kind.depth == 16) {
          (*row)[bit / 8] = png_byte(value >> 8);
          (*row)[bit / 8 + 1] = png_byte(value);
        } else {
          (*row)[bit / 8] |= png_byte(value << (8 - kind.depth - bit % 8));
        }
      }
    }
  };
}

// `whole` laid over black and reduced by `factor` by hand: each block's mean of 16-bit colour
// times alpha, rounded to 8 bits.
QImage ReducedByHand(const QImage& whole, int factor) {
  const QImage wide = whole.convertToFormat(QImage::Format_RGBA64);
  const QSize size = ReducedSize(whole.size(), factor);
  QImage reduced(size, QImage::Format_RGB32);
  for (int by = 0; by < size.height(); ++by) {
    for (int bx = 0; bx < size.width(); ++bx) {
      double sum[3] = {0, 0, 0};
      int count = 0;
      for (int y = by * factor; y < std::min(wide.height(), (by + 1) * factor); ++y) {
        const auto* line = reinterpret_cast<const QRgba64*>(wide.constScanLine(y));
        for (int x = bx * factor; x < std::min(wide.width(), (bx + 1) * factor); ++x, ++count) {
          sum[0] += double(line[x].red()) * line[x].alpha();
          sum[1] += double(line[x].green()) * line[x].alpha();
          sum[2] += double(line[x].blue()) * line[x].alpha();
        }
      }
      const double divisor = count * 65535.0 * 257.0;
      reduced.setPixel(
          bx, by,
          qRgb(int(std::floor(sum[0] / divisor + 0.5)), int(std::floor(sum[1] / divisor + 0.5)),
               int(std::floor(sum[2] / divisor + 0.5))));
    }
  }
  return reduced;
}

// The largest difference in a channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

Result<QImage> ReadPng(const std::filesystem::path& file, int factor) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return Status::Error("cannot open " + file.string());
  return ReadPngReduced(in, factor);
}

TEST(PictureReducedTest, EveryKindOfPngIsTheMeanOfItsBlocksOverBlack) {
  ScratchFolder folder;
  // 256 colours, and alphas for 100 of them.
  std::vector<png_color> palette(256);
  std::vector<png_byte> alphas(100);
  for (int i = 0; i < 256; ++i) {
    palette[i] = {png_byte(Sample(i, 0, 0)), png_byte(Sample(i, 0, 1)), png_byte(Sample(i, 0, 2))};
  }
  for (int i = 0; i < 100; ++i) alphas[i] = png_byte(Sample(i, 1, 3));
  const struct {
    const char* name;
    PngKind kind;
    std::vector<png_byte> transparency;
  } cases[] = {
      {"RGB", {PNG_COLOR_TYPE_RGB, 8}, {}},
      {"RGB interlaced", {PNG_COLOR_TYPE_RGB, 8, true}, {}},
      {"RGBA", {PNG_COLOR_TYPE_RGBA, 8}, {}},
      {"grey", {PNG_COLOR_TYPE_GRAY, 8}, {}},
      {"grey of 2 bits", {PNG_COLOR_TYPE_GRAY, 2}, {}},
      {"grey of 2 bits with a transparent grey", {PNG_COLOR_TYPE_GRAY, 2}, {0, 1}},
      {"palette with alphas", {PNG_COLOR_TYPE_PALETTE, 8}, alphas},
      {"palette of 4 bits interlaced", {PNG_COLOR_TYPE_PALETTE, 4, true}, alphas},
      {"16-bit RGB", {PNG_COLOR_TYPE_RGB, 16}, {}},
      {"16-bit grey and alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {}},
      {"16-bit RGBA interlaced", {PNG_COLOR_TYPE_RGBA, 16, true}, {}},
  };
  // Odd sizes, so that the blocks at the right and bottom edges are short; a block larger than
  // the picture takes it all.
  const QSize sizes[] = {{37, 23}, {5, 41}};
  for (const auto& c : cases) {
    for (const QSize& size : sizes) {
      const std::filesystem::path file = folder / "picture.png";
      // A palette of as many colours as the depth tells apart, the first half partly clear.
      std::vector<png_color> colours;
      std::vector<png_byte> transparency = c.transparency;
      if (c.kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        colours.assign(palette.begin(), palette.begin() + (1 << c.kind.depth));
        transparency.resize(std::min(transparency.size(), colours.size() / 2));
      }
      ASSERT_TRUE(testing::WritePng(file, size.width(), size.height(), c.kind,
                                    RandomRows(size.width(), c.kind), colours, transparency));
      const QImage whole(QString::fromStdString(file.string()));
      ASSERT_EQ(whole.size(), size) << c.name;
      for (const int factor : {1, 3, 8, 64}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size.width()) + " x " +
                     std::to_string(size.height()) + " by " + std::to_string(factor));
        const Result<QImage> reduced = ReadPng(file, factor);
        ASSERT_TRUE(reduced.ok()) << reduced.status().message();
        EXPECT_EQ(reduced->format(), QImage::Format_RGB32);
        const QImage expected = ReducedByHand(whole, factor);
        ASSERT_EQ(reduced->size(), expected.size());
        EXPECT_EQ(LargestDifference(reduced.value(), expected), 0);
      }
    }
  }
}

TEST(PictureReducedTest, APngCutShortOrDamagedFailsSayingWhy) {
  ScratchFolder folder;
  const PngKind kind{PNG_COLOR_TYPE_RGB, 8, true};
  ASSERT_TRUE(testing::WritePng(folder / "whole.png", 300, 200, kind, RandomRows(300, kind)));
  const std::string whole = folder.Read("whole.png");
  // Cut in the signature, the header, the pixels, and just before the end chunk.
  for (const std::size_t kept :
       {std::size_t{5}, std::size_t{20}, whole.size() / 2, whole.size() - 12}) {
    SCOPED_TRACE(kept);
    folder.Write("cut.png", whole.substr(0, kept));
    const Result<QImage> read = ReadPng(folder / "cut.png", 3);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.status().message(), kEndsEarly);
  }
  // A changed byte in the pixels: the chunk's check sum no longer holds.
  std::string damaged = whole;
  damaged[whole.find("IDAT") + 100] ^= 0x5a;
  folder.Write("damaged.png", damaged);
  const Result<QImage> read = ReadPng(folder / "damaged.png", 3);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.status().message(), "IDAT: CRC error");
}

// A picture of smooth colours and a smoothly varying alpha (libwebp scales colour and alpha apart
// and lays the one over black after, which differs from the mean over black only where they vary
// sharply), and `picture` as a WebP file in `quality` (100: lossless).
QImage SmoothPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.setPixel(x, y,
                       qRgba(x * 255 / width, y * 255 / height, (x + y) * 255 / (width + height),
                             255 - y * 200 / height));
    }
  }
  return picture;
}

std::string WebpOf(const QImage& picture, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "webp");
  writer.setQuality(quality);
  EXPECT_TRUE(writer.write(picture));
  return bytes.toStdString();
}

Result<QImage> ReadWebp(const std::string& bytes, QSize size) {
  QByteArray data = QByteArray::fromStdString(bytes);
  QBuffer in(&data);
  in.open(QIODevice::ReadOnly);
  return ReadWebpReduced(in, size);
}

TEST(PictureReducedTest, WebpPicturesAreScaledAsTheyAreDecoded) {
  const QImage picture = SmoothPicture(301, 203);
  for (const int quality : {100, 90}) {
    SCOPED_TRACE(quality);
    const std::string bytes = WebpOf(picture, quality);
    QImage whole;
    ASSERT_TRUE(whole.loadFromData(QByteArray::fromStdString(bytes)));
    for (const int factor : {1, 3}) {
      const QImage expected = ReducedByHand(whole, factor);
      const Result<QImage> reduced = ReadWebp(bytes, expected.size());
      ASSERT_TRUE(reduced.ok()) << reduced.status().message();
      EXPECT_EQ(reduced->format(), QImage::Format_RGB32);
      ASSERT_EQ(reduced->size(), expected.size());
      // Lossy pictures differ more: libwebp scales the half-size chroma planes without
      // upsampling them smoothly first, and the colours before they are laid over black.
      EXPECT_LE(LargestDifference(reduced.value(), expected), quality == 100 ? 3 : 5) << factor;
    }
    // Cut short: the decoder waits for more, which never comes.
    for (const double kept : {0.01, 0.5, 0.95}) {
      const Result<QImage> cut = ReadWebp(testing::CutShort(bytes, kept), QSize(101, 68));
      ASSERT_FALSE(cut.ok()) << kept;
      EXPECT_EQ(cut.status().message(), kEndsEarly) << kept;
    }
  }
  // A lossy picture whose frame lacks its start code.
  std::string damaged = WebpOf(picture, 90);
  const std::size_t start = damaged.find("\x9d\x01\x2a");
  ASSERT_NE(start, std::string::npos);
  damaged[start] = 'x';
  const Result<QImage> read = ReadWebp(damaged, QSize(101, 68));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.status().message(), "the WebP data cannot be decoded");
}

}  // namespace
}  // namespace skyloom
