// The preview raster.
#include "platform/preview_raster.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "mesh/grid.h"
#include "platform/picture_file.h"

namespace skyloom {

QImage OpaquePicture(QImage picture) {
  // Without an alpha channel the image already looks as it would over black, so a plain RGB32
  // conversion is enough.
  if (!picture.hasAlphaChannel()) return std::move(picture).convertToFormat(QImage::Format_RGB32);
  // Over black, a pixel shows its colour times its alpha: its premultiplied channels, which RGB32
  // reads as they stand. No painter, which draws nothing rather than fail when memory runs out.
  QImage opaque = std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A null result means the conversion ran out of memory. Reinterpreting keeps the premultiplied
  // bytes and only relabels the format, so the alpha byte is no longer read.
  if (!opaque.isNull()) opaque.reinterpretAsFormat(QImage::Format_RGB32);
  return opaque;
}

PreviewRaster::PreviewRaster()
    : raster_(kGridWidth, kGridHeight, QImage::Format_RGB32),
      columns_(std::size_t{kGridWidth} * kGridHeight, MakeColorValue(0, 0, 0)) {
  // columns_ starts black as well, so ColorAt agrees with the raster before any picture is set.
  raster_.fill(Qt::black);
}

// The status is dropped: on failure the black raster from the delegated constructor stays.
PreviewRaster::PreviewRaster(const QImage& picture) : PreviewRaster() { SetPicture(picture, {}); }

Status PreviewRaster::SetPicture(const QImage& picture, const std::filesystem::path& source) {
  const QSize grid(kGridWidth, kGridHeight);
  QImage raster;
  if (picture.isNull()) {
    raster = QImage(grid, QImage::Format_RGB32);
    if (!raster.isNull()) raster.fill(Qt::black);
  } else {
    const QImage opaque = OpaquePicture(picture);
    // Only a picture of exactly 640 x 480 is used unscaled. Any other size is stretched to the
    // grid without keeping its aspect, then converted back to RGB32 for the scan-line reads below.
    raster = opaque.size() == grid
                 ? opaque
                 : opaque.scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
  }
  // Everything is built in locals and assigned only after the last allocation, so a failure leaves
  // raster_ and columns_ as they were.
  if (raster.isNull()) return PictureTooLargeForMemory(source, picture.size());
  std::vector<ColorValue> columns;
  try {
    columns.resize(std::size_t{kGridWidth} * kGridHeight);
  } catch (const std::bad_alloc&) {
    return PictureTooLargeForMemory(source, picture.size());
  }
  for (int y = 0; y < kGridHeight; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(raster.constScanLine(y));
    for (int x = 0; x < kGridWidth; ++x) {
      // The layout is column after column: pixel (2, 5) sits at 480 × 2 + 5 = 965.
      columns[std::size_t{kGridHeight} * x + y] =
          MakeColorValue(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
    }
  }
  raster_ = raster;
  columns_ = std::move(columns);
  return Status::Ok();
}

ColorValue PreviewRaster::ColorAt(int twipX, int twipY) const {
  const int x = GridUnit(twipX, kPreviewLeft, kGridWidth - 1);
  const int y = GridUnit(twipY, kPreviewTop, kGridHeight - 1);
  return columns_[std::size_t{kGridHeight} * x + y];
}

void PreviewRaster::ColumnAt(int twipX, const int* twipYs, int count, ColorValue* out) const {
  // The column's base is found once, and each requested y then indexes within its contiguous run
  // of kGridHeight values.
  const ColorValue* column =
      columns_.data() + std::size_t{kGridHeight} * GridUnit(twipX, kPreviewLeft, kGridWidth - 1);
  for (int k = 0; k < count; ++k)
    out[k] = column[GridUnit(twipYs[k], kPreviewTop, kGridHeight - 1)];
}

}  // namespace skyloom
