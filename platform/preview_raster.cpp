// The preview raster and the picture loader.
#include "platform/preview_raster.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <string>

#include "mesh/grid.h"

namespace skyloom {
namespace {

// `picture` laid over black, so that what the preview shows and what the raster holds agree
// wherever the picture is transparent.
QImage OpaquePicture(const QImage& picture) {
  if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
  QImage opaque(picture.size(), QImage::Format_RGB32);
  opaque.fill(Qt::black);
  QPainter painter(&opaque);
  painter.drawImage(0, 0, picture);
  return opaque;
}

// A picture too large to decode whole is decoded scaled to at most this many times the grid each
// way. The smooth scale of that to the grid differs from the smooth scale of the whole picture by
// at most 2 (PNG) or 13 (JPEG) levels in a channel, measured on a detailed 6000 x 6000 picture;
// decoding straight to the grid would differ by up to 53 (JPEG).
constexpr int kScaledDecodeFactor = 4;

// Qt's readers refuse pictures above an allocation limit of their own (128 MB, about 5800 x 5800
// pixels); LoadPicture decides on the size itself, so the limit is lifted while it reads.
class AllocationLimitLifted {
 public:
  AllocationLimitLifted() : limit_(QImageReader::allocationLimit()) {
    QImageReader::setAllocationLimit(0);
  }
  ~AllocationLimitLifted() { QImageReader::setAllocationLimit(limit_); }
  AllocationLimitLifted(const AllocationLimitLifted&) = delete;
  AllocationLimitLifted& operator=(const AllocationLimitLifted&) = delete;

 private:
  int limit_;
};

}  // namespace

PreviewRaster::PreviewRaster() : raster_(kGridWidth, kGridHeight, QImage::Format_RGB32) {
  raster_.fill(Qt::black);
  pixels_ = reinterpret_cast<const QRgb*>(raster_.constBits());
}

PreviewRaster::PreviewRaster(const QImage& picture) : PreviewRaster() { SetPicture(picture); }

void PreviewRaster::SetPicture(const QImage& picture) {
  if (picture.isNull()) {
    raster_.fill(Qt::black);
  } else {
    const QImage opaque = OpaquePicture(picture);
    raster_ =
        opaque.size() == QSize(kGridWidth, kGridHeight)
            ? opaque
            : opaque
                  .scaled(kGridWidth, kGridHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
  }
  pixels_ = reinterpret_cast<const QRgb*>(raster_.constBits());
}

ColorValue PreviewRaster::ColorAt(int twipX, int twipY) const {
  const int x = GridUnit(twipX, kPreviewLeft, kGridWidth - 1);
  const int y = GridUnit(twipY, kPreviewTop, kGridHeight - 1);
  const QRgb pixel = pixels_[std::size_t{kGridWidth} * y + x];
  return MakeColorValue(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

Status LoadPicture(const QString& file, QImage* picture, qint64 wholeDecodeBytes) {
  QImageReader reader(file);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  constexpr qint64 kBytesPerPixel = 4;
  if (size.isValid() && kBytesPerPixel * size.width() * size.height() > wholeDecodeBytes &&
      reader.supportsOption(QImageIOHandler::ScaledSize)) {
    reader.setScaledSize(QSize(std::min(size.width(), kScaledDecodeFactor * kGridWidth),
                               std::min(size.height(), kScaledDecodeFactor * kGridHeight)));
  }
  QImage loaded;
  bool read = false;
  {
    const AllocationLimitLifted lifted;
    read = reader.read(&loaded);
  }
  if (!read || loaded.isNull()) {
    std::string what = file.toStdString();
    if (size.isValid()) {
      what +=
          " (" + std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels)";
    }
    return Status::Error(what + ": " + reader.errorString().toStdString());
  }
  *picture = OpaquePicture(loaded);
  return Status::Ok();
}

}  // namespace skyloom
