// The reduced decoders: block sums fed row by row, libpng read row by row (pass by pass for an
// interlaced file), and libwebp's incremental decoder with its own scaling.
#include "platform/picture_reduced.h"

#include <png.h>
#include <webp/decode.h>

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "mesh/grid.h"

namespace skyloom {
namespace {

// The block sums of the reduced picture, for a band of its rows: the picture's pixels laid over
// black, each added to the block it falls in.
class BlockSums {
 public:
  // The picture is `width` x `height` pixels of `channels` samples (3: RGB, 4: RGBA) of `depth`
  // bits (8 or 16, big-endian as in PNG rows); `bandRows` rows of the reduced picture are summed
  // at a time, and rows must come in order unless the band holds all of them.
  BlockSums(std::uint32_t width, std::uint32_t height, int channels, int depth, int factor,
            int bandRows)
      : width_(width),
        height_(height),
        channels_(channels),
        depth_(depth),
        factor_(factor),
        size_(ReducedSize(QSize(int(width), int(height)), factor)),
        bandRows_(std::min(bandRows, size_.height())),
        picture_(size_, QImage::Format_RGB32) {
    if (picture_.isNull()) throw std::bad_alloc();
    sums_.resize(std::size_t{3} * size_.width() * bandRows_);
    // A mean over black is the sum of sample times alpha over the block's count times the largest
    // alpha; an 8-bit result of a 16-bit mean is the 16-bit value over 257.
    const std::uint64_t largestAlpha = channels == 4 ? (depth == 16 ? 65535 : 255) : 1;
    scale_ = largestAlpha * (depth == 16 ? 257 : 1);
  }

  // Adds `count` pixels of picture row `y` from `samples`, the first at column `firstX`, then every
  // `stepX` columns.
  void AddRow(std::uint32_t y, const png_byte* samples, std::uint32_t firstX, std::uint32_t stepX,
              std::uint32_t count) {
    const int row = int(y / std::uint32_t(factor_));
    if (row >= bandTop_ + bandRows_) {
      WriteBand();
      bandTop_ = row;
      std::fill(sums_.begin(), sums_.end(), 0);
    }
    std::uint64_t* band = sums_.data() + std::size_t{3} * size_.width() * (row - bandTop_);
    const bool wide = depth_ == 16;
    const bool alpha = channels_ == 4;
    const std::size_t step = std::size_t(channels_) * (wide ? 2 : 1);
    for (std::uint32_t i = 0; i < count; ++i, samples += step) {
      std::uint64_t* sum = band + std::size_t{3} * ((firstX + i * stepX) / std::uint32_t(factor_));
      std::uint32_t value[4];
      for (int c = 0; c < channels_; ++c) {
        value[c] = wide ? std::uint32_t(samples[2 * c]) << 8 | samples[2 * c + 1] : samples[c];
      }
      const std::uint64_t weight = alpha ? value[3] : 1;
      for (int c = 0; c < 3; ++c) sum[c] += weight * value[c];
    }
  }

  // The reduced picture, once every row has been added.
  QImage Finish() {
    WriteBand();
    return picture_;
  }

 private:
  // Writes the band's rows of the reduced picture: each block's sums over its count, rounded.
  void WriteBand() {
    const int lastRow = std::min(bandTop_ + bandRows_, size_.height());
    for (int row = bandTop_; row < lastRow; ++row) {
      const std::uint64_t rows =
          std::min<std::uint64_t>(factor_, height_ - std::uint64_t(row) * std::uint64_t(factor_));
      const std::uint64_t* sum = sums_.data() + std::size_t{3} * size_.width() * (row - bandTop_);
      auto* out = reinterpret_cast<QRgb*>(picture_.scanLine(row));
      for (int x = 0; x < size_.width(); ++x, sum += 3) {
        const std::uint64_t columns =
            std::min<std::uint64_t>(factor_, width_ - std::uint64_t(x) * std::uint64_t(factor_));
        const std::uint64_t divisor = rows * columns * scale_;
        out[x] = qRgb(int((sum[0] + divisor / 2) / divisor), int((sum[1] + divisor / 2) / divisor),
                      int((sum[2] + divisor / 2) / divisor));
      }
    }
  }

  std::uint32_t width_;
  std::uint32_t height_;
  int channels_;
  int depth_;
  int factor_;
  QSize size_;
  int bandRows_;
  int bandTop_ = 0;
  std::uint64_t scale_ = 1;
  std::vector<std::uint64_t> sums_;
  QImage picture_;
};

// What libpng's callbacks share with the read: the file, and why the read failed. Plain data, as
// libpng's failures leave through longjmp.
struct PngSource {
  QIODevice* file;
  bool endedEarly = false;
  char reason[256] = "";
};

void ReadPngBytes(png_structp png, png_bytep data, std::size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  std::size_t got = 0;
  qint64 read = 0;
  while (got < count) {
    read = source->file->read(reinterpret_cast<char*>(data) + got, qint64(count - got));
    if (read <= 0) break;
    got += std::size_t(read);
  }
  if (got == count) return;
  if (read == 0) {
    source->endedEarly = true;
  } else {
    qstrncpy(source->reason, source->file->errorString().toLocal8Bit().constData(),
             sizeof source->reason);
  }
  png_error(png, "the read failed");
}

[[noreturn]] void PngFailed(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  if (source->reason[0] == '\0') qstrncpy(source->reason, message, sizeof source->reason);
  png_longjmp(png, 1);
}

void PngWarned(png_structp, png_const_charp) {}

// libpng's part of the read, between the setjmp and the longjmp of its failures, so that nothing
// here holds a destructor: the sums and the row live in the caller. False when libpng gave up.
bool ReadPngRows(png_structp png, png_infop info, int factor, std::unique_ptr<BlockSums>* sums,
                 std::vector<png_byte>* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // Every pixel as RGB or RGBA: palettes and grey expanded, a transparent colour as alpha.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  // An interlaced file brings its pixels in seven passes over the whole picture, so every block
  // stays open until the end.
  *sums = std::make_unique<BlockSums>(width, height, png_get_channels(png, info),
                                      png_get_bit_depth(png, info), factor,
                                      interlaced ? int(height) : 1);
  row->resize(png_get_rowbytes(png, info));
  // Without libpng's interlace handling, each pass comes as rows of its own pixels only.
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    if (rows == 0 || columns == 0) continue;
    for (png_uint_32 y = 0; y < rows; ++y) {
      png_read_row(png, row->data(), nullptr);
      if (interlaced) {
        (*sums)->AddRow(PNG_ROW_FROM_PASS_ROW(y, pass), row->data(), PNG_COL_FROM_PASS_COL(0, pass),
                        1u << PNG_PASS_COL_SHIFT(pass), columns);
      } else {
        (*sums)->AddRow(y, row->data(), 0, 1, columns);
      }
    }
  }
  png_read_end(png, nullptr);
  return true;
}

// libpng's read and information structures, freed together.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

}  // namespace

int ReductionFactor(QSize size) {
  const double width = size.width(), height = size.height();
  const double gridPixels = double(kGridWidth) * kGridHeight;
  const double factor = std::min({width / (2 * kGridWidth), height / (2 * kGridHeight),
                                  std::sqrt(width * height / (16 * gridPixels))});
  return std::max(1, int(factor));
}

QSize ReducedSize(QSize size, int factor) {
  return QSize(int((qint64(size.width()) + factor - 1) / factor),
               int((qint64(size.height()) + factor - 1) / factor));
}

Result<QImage> ReadPngReduced(QIODevice& file, int factor) {
  PngSource source{&file};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngFailed, PngWarned);
  if (reader.png == nullptr) throw std::bad_alloc();
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) throw std::bad_alloc();
  png_set_read_fn(reader.png, &source, ReadPngBytes);
  std::unique_ptr<BlockSums> sums;
  std::vector<png_byte> row;
  if (!ReadPngRows(reader.png, reader.info, factor, &sums, &row)) {
    return Status::BadInput(source.endedEarly ? kEndsEarly : source.reason);
  }
  return sums->Finish();
}

Result<QImage> ReadWebpReduced(QIODevice& file, QSize size) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return Status::Error("libwebp is not the version built for");
  // Premultiplied: over black, the colour channels as they stand. In memory B, G, R, A on a
  // little-endian machine is what QImage holds as ARGB32.
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) throw std::bad_alloc();
  config.options.use_scaling = 1;
  config.options.scaled_width = size.width();
  config.options.scaled_height = size.height();
  config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_bgrA : MODE_Argb;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = picture.bits();
  config.output.u.RGBA.stride = int(picture.bytesPerLine());
  config.output.u.RGBA.size = std::size_t(picture.sizeInBytes());
  const std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(
      WebPIDecode(nullptr, 0, &config), WebPIDelete);
  if (decoder == nullptr) throw std::bad_alloc();
  std::vector<char> chunk(std::size_t{1} << 16);
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  while (status == VP8_STATUS_SUSPENDED) {
    const qint64 read = file.read(chunk.data(), qint64(chunk.size()));
    if (read < 0) return Status::BadInput(file.errorString().toStdString());
    if (read == 0) return Status::BadInput(kEndsEarly);
    status = WebPIAppend(decoder.get(), reinterpret_cast<const std::uint8_t*>(chunk.data()),
                         std::size_t(read));
  }
  if (status == VP8_STATUS_OUT_OF_MEMORY) throw std::bad_alloc();
  if (status != VP8_STATUS_OK) return Status::BadInput("the WebP data cannot be decoded");
  picture.reinterpretAsFormat(QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) line[x] |= 0xff000000u;
  }
  return picture;
}

}  // namespace skyloom
