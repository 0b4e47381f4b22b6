// Copies between Qt images and Picture.
#include "platform/picture_image.h"

#include <QBuffer>
#include <QImageWriter>
#include <cstring>
#include <string_view>

#include "platform/preview_raster.h"
#include "platform/safe_save.h"

namespace skyloom {

Picture PictureOf(const QImage& image) {
  if (image.isNull()) return {};
  // OpaquePicture lays transparent parts over black. RGB888 then holds 3 bytes a pixel, which is
  // how each row is copied into Picture. A null result, as when memory runs out, gives an empty
  // picture.
  const QImage opaque = OpaquePicture(image).convertToFormat(QImage::Format_RGB888);
  if (opaque.isNull()) return {};
  Picture picture(image.width(), image.height());
  // Rows are copied one at a time because a QImage pads each scan line to 4 bytes: a row of 5
  // pixels is 15 bytes of pixels in a 16-byte line.
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(picture.Pixel(0, y), opaque.constScanLine(y), std::size_t{3} * picture.width);
  return picture;
}

QImage QImageOf(const Picture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB888);
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(image.scanLine(y), picture.Pixel(0, y), std::size_t{3} * picture.width);
  return image;
}

Status SaveImagePng(const QImage& image, const std::filesystem::path& path) {
  // Encoded in memory, so that only the save touches the disk and reports its own failures.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Nothing is written when encoding fails, and the status names the path and the writer's reason.
  if (!writer.write(image)) {
    return Status::Error(path.string() +
                         ": cannot encode the PNG: " + writer.errorString().toStdString());
  }
  return WriteOutputFile(path, std::string_view(bytes.constData(), bytes.size()));
}

}  // namespace skyloom
