// The picture as stretched into the preview: a 640 x 480 raster, the only source of picture
// colours.
#pragma once

#include <QImage>
#include <filesystem>
#include <vector>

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
  // Set to `picture`; all black when memory runs out for it.
  explicit PreviewRaster(const QImage& picture);

  // Replaces the raster with `picture` scaled to 640 x 480. Transparent parts show black; a null
  // picture gives a black raster. When memory runs out the raster stays as it was and the status
  // says so, naming `source`, where the picture came from (PictureTooLargeForMemory).
  Status SetPicture(const QImage& picture, const std::filesystem::path& source);
  // The raster itself: 640 x 480, QImage::Format_RGB32.
  const QImage& raster() const { return raster_; }

  ColorValue ColorAt(int twipX, int twipY) const override;
  void ColumnAt(int twipX, const int* twipYs, int count, ColorValue* out) const override;

 private:
  QImage raster_;
  // raster_'s colour values column after column, which ColorAt and ColumnAt read: the export
  // reads a column at a time, which row after row would take from a new cache line at every pixel.
  std::vector<ColorValue> columns_;
};

// `picture` laid over black, so that what the preview shows and what the raster holds agree
// wherever the picture is transparent, as QImage::Format_RGB32; a null image when memory runs out.
QImage OpaquePicture(QImage picture);

}  // namespace skyloom
