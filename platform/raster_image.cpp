// Copies between Qt images and RgbImage, and PNG files of renders and views.
#include "platform/raster_image.h"

#include <cstring>

namespace skyloom {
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

Status SavePng(const RgbImage& image, const QString& path) {
  return SaveImagePng(QImageOf(image), path);
}

Status SavePng(const Picture& image, const QString& path) {
  return SaveImagePng(QImageOf(image), path);
}

}  // namespace skyloom
