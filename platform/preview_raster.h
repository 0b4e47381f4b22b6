// The picture as stretched into the preview: a 640 x 480 raster, the only source of picture
// colours.
#pragma once

#include <QImage>
#include <QString>

#include "mesh/color_source.h"
#include "mesh/status.h"

namespace skyloom {

// Holds the current picture scaled to the grid, 640 x 480 pixels, with Qt's smooth transformation
// (a 640 x 480 picture is used pixel for pixel). The colour at window point (twipX, twipY) is the
// raster pixel (floor((twipX - kPreviewLeft) / 10), floor((twipY - kPreviewTop) / 10)), clamped to
// the raster, so column 640 and row 480 (and any point off the preview) read the nearest edge.
class PreviewRaster : public ColorSource {
 public:
  // All black until a picture is set.
  PreviewRaster();
  explicit PreviewRaster(const QImage& picture);

  // Replaces the raster with `picture` scaled to 640 x 480. Transparent parts show black; a null
  // picture gives a black raster.
  void SetPicture(const QImage& picture);
  // The raster itself: 640 x 480, QImage::Format_RGB32.
  const QImage& raster() const { return raster_; }

  ColorValue ColorAt(int twipX, int twipY) const override;
  void ColumnAt(int twipX, const int* twipYs, int count, ColorValue* out) const override;

 private:
  QImage raster_;
  // raster_'s pixels, row after row with no padding (a 640-pixel RGB32 row is 2560 bytes, which
  // QImage's 4-byte row alignment leaves as it is); set again whenever raster_ changes.
  const QRgb* pixels_ = nullptr;
};

// Pictures whose pixels take up to this much memory (4 bytes each) are decoded whole: 1 GiB
// holds 16384 x 16384 pixels.
inline constexpr qint64 kWholeDecodeBytes = qint64(1) << 30;

// Reads the picture file at `file` with Qt's image readers (PNG, JPEG, BMP, GIF and every other
// format with a plugin; the format is told from the content, not the name) into `picture`, as an
// opaque image: transparent parts are laid over black. Any picture that fits in memory loads:
// one up to `wholeDecodeBytes` is decoded whole (Qt's own allocation limit does not apply), so
// the preview raster is the smooth scale of all its pixels; a larger one is decoded already
// scaled to at most 4 times the grid each way when its reader can, and whole otherwise. On
// failure `picture` is unchanged and the status names the file, its size when known, and the
// reason. Needs a QCoreApplication for the format plugins.
Status LoadPicture(const QString& file, QImage* picture,
                   qint64 wholeDecodeBytes = kWholeDecodeBytes);

}  // namespace skyloom
