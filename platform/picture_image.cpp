// Copies between Qt images and Picture.
#include "platform/picture_image.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <cstring>

namespace skyloom {

Picture PictureOf(const QImage& image) {
  if (image.isNull()) return {};
  QImage opaque(image.size(), QImage::Format_RGB888);
  opaque.fill(Qt::black);
  {
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
  }
  Picture picture(image.width(), image.height());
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

Status SaveImagePng(const QImage& image, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return Status::Error(path.toStdString() + ": " + file.errorString().toStdString());
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    file.cancelWriting();
    return Status::Error(path.toStdString() + ": " + writer.errorString().toStdString());
  }
  // The writer's last bytes may still sit in the file's buffer; a disk that has no room for them
  // fails this flush, which the commit alone would not report.
  if (!file.flush() || !file.commit())
    return Status::Error(path.toStdString() + ": " + file.errorString().toStdString());
  return Status::Ok();
}

}  // namespace skyloom
