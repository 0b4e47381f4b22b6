// The preview raster and the picture loader.
#include "platform/preview_raster.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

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

// The grid unit of a window coordinate, counted from the preview's edge `origin`, within 0..last.
int GridUnit(int twips, int origin, int last) {
  const double unit = std::floor((static_cast<double>(twips) - origin) / kTwipsPerGridUnit);
  return static_cast<int>(std::clamp(unit, 0.0, static_cast<double>(last)));
}

}  // namespace

PreviewRaster::PreviewRaster() : raster_(kGridWidth, kGridHeight, QImage::Format_RGB32) {
  raster_.fill(Qt::black);
}

PreviewRaster::PreviewRaster(const QImage& picture) : PreviewRaster() { SetPicture(picture); }

void PreviewRaster::SetPicture(const QImage& picture) {
  if (picture.isNull()) {
    raster_.fill(Qt::black);
    return;
  }
  const QImage opaque = OpaquePicture(picture);
  raster_ = opaque.size() == QSize(kGridWidth, kGridHeight)
                ? opaque
                : opaque.scaled(kGridWidth, kGridHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
}

ColorValue PreviewRaster::ColorAt(int twipX, int twipY) const {
  const int x = GridUnit(twipX, kPreviewLeft, kGridWidth - 1);
  const int y = GridUnit(twipY, kPreviewTop, kGridHeight - 1);
  const QRgb pixel = reinterpret_cast<const QRgb*>(raster_.constScanLine(y))[x];
  return MakeColorValue(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

Status LoadPicture(const QString& file, QImage* picture) {
  QImageReader reader(file);
  reader.setDecideFormatFromContent(true);
  QImage loaded;
  if (!reader.read(&loaded) || loaded.isNull()) {
    return Status::Error(file.toStdString() + ": not a picture that can be read (" +
                         reader.errorString().toStdString() + ")");
  }
  *picture = OpaquePicture(loaded);
  return Status::Ok();
}

}  // namespace skyloom
