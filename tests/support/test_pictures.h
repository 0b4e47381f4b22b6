// Pictures the tests draw: plain shapes whose colours are known at every pixel.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace skyloom::testing {

// A picture split in a left red and a right blue half.
inline QImage HalvesPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QPainter(&picture).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
  return picture;
}

// A 640 x 480 nebula: a glow from warm white through violet to the black sky around it.
inline QImage Nebula() {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  QRadialGradient glow(QPointF(320, 240), 180);
  glow.setColorAt(0, QColor(255, 220, 180));
  glow.setColorAt(0.5, QColor(160, 60, 200));
  glow.setColorAt(1, Qt::black);
  painter.fillRect(image.rect(), glow);
  return image;
}

}  // namespace skyloom::testing
