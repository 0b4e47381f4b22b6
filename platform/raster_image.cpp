// Copies between Qt images and RgbImage or RgbBitmap, and the atomic PNG writer.
#include "platform/raster_image.h"

#include <QImageWriter>
#include <QSaveFile>
#include <cstring>

namespace skyloom {
namespace {

Status WritePng(const QImage& image, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return Status::Error(path.toStdString() + ": " + file.errorString().toStdString());
  }
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    file.cancelWriting();
    return Status::Error(path.toStdString() + ": " + writer.errorString().toStdString());
  }
  // The writer's last bytes may still sit in the file's buffer; a disk that has no room for them
  // fails this flush, which the commit alone would not report.
  if (!file.flush() || !file.commit()) {
    return Status::Error(path.toStdString() + ": " + file.errorString().toStdString());
  }
  return Status::Ok();
}

}  // namespace

RgbImage RgbImageOf(const QImage& raster) {
  const QSize grid(RgbImage::kWidth, RgbImage::kHeight);
  const QImage sized = raster.size() == grid
                           ? raster
                           : raster.scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage rgb = sized.convertToFormat(QImage::Format_RGB888);
  RgbImage image;
  for (int y = 0; y < RgbImage::kHeight; ++y) {
    std::memcpy(image.Pixel(0, y), rgb.constScanLine(y), std::size_t{RgbImage::kWidth} * 3);
  }
  return image;
}

QImage QImageOf(const RgbImage& image) {
  QImage qt(RgbImage::kWidth, RgbImage::kHeight, QImage::Format_RGB888);
  for (int y = 0; y < RgbImage::kHeight; ++y) {
    std::memcpy(qt.scanLine(y), image.Pixel(0, y), std::size_t{RgbImage::kWidth} * 3);
  }
  return qt;
}

QImage QImageOf(const RgbBitmap& image) {
  QImage qt(image.width, image.height, QImage::Format_RGB888);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(qt.scanLine(y), image.Pixel(0, y), std::size_t{3} * image.width);
  }
  return qt;
}

Status SavePng(const RgbImage& image, const QString& path) {
  return WritePng(QImageOf(image), path);
}

Status SavePng(const RgbBitmap& image, const QString& path) {
  return WritePng(QImageOf(image), path);
}

}  // namespace skyloom
