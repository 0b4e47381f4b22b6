// Copies between Qt images and RgbImage, and PNG files of renders and views.
#include "platform/raster_image.h"

#include <cstring>

namespace skyloom {

RgbImage RgbImageOf(const QImage& raster) {
  const QSize grid(RgbImage::kWidth, RgbImage::kHeight);
  const QImage sized = raster.size() == grid
                           ? raster
                           : raster.scaled(grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Read in place rather than through a converted copy, which could fail for want of memory; a
  // scale that did leaves a black image. A 32-bit opaque or straight-alpha line holds the values
  // that pixel() returns, which every other format is read through.
  RgbImage image;
  if (sized.isNull()) return image;
  const bool inPlace =
      sized.format() == QImage::Format_RGB32 || sized.format() == QImage::Format_ARGB32;
  for (int y = 0; y < RgbImage::kHeight; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(sized.constScanLine(y));
    for (int x = 0; x < RgbImage::kWidth; ++x) {
      const QRgb pixel = inPlace ? line[x] : sized.pixel(x, y);
      std::uint8_t* out = image.Pixel(x, y);
      out[0] = static_cast<std::uint8_t>(qRed(pixel));
      out[1] = static_cast<std::uint8_t>(qGreen(pixel));
      out[2] = static_cast<std::uint8_t>(qBlue(pixel));
    }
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

Status SavePng(const RgbImage& image, const std::filesystem::path& path) {
  return SaveImagePng(QImageOf(image), path);
}

Status SavePng(const Picture& image, const std::filesystem::path& path) {
  return SaveImagePng(QImageOf(image), path);
}

}  // namespace skyloom
