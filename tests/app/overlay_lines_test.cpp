// The overlay's line drawer against QPainter's raster engine, line by line, pixel for pixel.
#include "app/overlay_lines.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <random>
#include <vector>

namespace skyloom {
namespace {

constexpr QRgb kColour = qRgb(200, 200, 200);

// Whether the drawer fills the same pixels as a cosmetic QPainter line from a to b, both ways.
::testing::AssertionResult DrawsAsQPainter(QImage& drawn, QImage& painted, QPoint a, QPoint b) {
  for (const auto& [from, to] : {std::pair(a, b), std::pair(b, a)}) {
    drawn.fill(Qt::black);
    painted.fill(Qt::black);
    PixelLineDrawer(drawn, kColour).Draw(from, to);
    QPainter painter(&painted);
    painter.setPen(QPen(QColor(kColour), 0, Qt::SolidLine));
    painter.drawLine(from, to);
    painter.end();
    if (drawn != painted) {
      return ::testing::AssertionFailure()
             << "(" << from.x() << "," << from.y() << ") to (" << to.x() << "," << to.y() << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PixelLineDrawerTest, ShortLinesOfEverySlopeAsQPainter) {
  // From a few starting points to every pixel of the image, the edges included: every slope and
  // both axes, lengths 0 to 40.
  QImage drawn(41, 33, QImage::Format_RGB32), painted = drawn;
  for (const QPoint start : {QPoint(20, 16), QPoint(0, 0), QPoint(40, 7), QPoint(13, 32)}) {
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        ASSERT_TRUE(DrawsAsQPainter(drawn, painted, start, QPoint(x, y)));
  }
}

TEST(PixelLineDrawerTest, LongLinesAcrossThePreviewAsQPainter) {
  QImage drawn(427, 320, QImage::Format_RGB32), painted = drawn;
  std::mt19937 random(11);
  const auto any = [&] {
    return QPoint(static_cast<int>(random() % 427), static_cast<int>(random() % 320));
  };
  for (int k = 0; k < 1500; ++k) ASSERT_TRUE(DrawsAsQPainter(drawn, painted, any(), any()));
}

TEST(PixelLineDrawerTest, DrawsIntoAnImageWithPaddedLines) {
  // 3 pixels wide, 12 bytes a line, padded by Qt to a whole 32-bit word per line anyway; an
  // image cut from a wider one has lines longer than its width.
  QImage wide(10, 4, QImage::Format_RGB32);
  wide.fill(Qt::black);
  QImage part(wide.bits() + 2 * sizeof(QRgb), 3, 4, wide.bytesPerLine(), QImage::Format_RGB32);
  PixelLineDrawer drawer(part, kColour);
  EXPECT_TRUE(drawer.Contains(QPoint(2, 3)));
  EXPECT_FALSE(drawer.Contains(QPoint(3, 0)));
  EXPECT_FALSE(drawer.Contains(QPoint(0, -1)));
  drawer.Draw(QPoint(0, 0), QPoint(2, 3));
  EXPECT_EQ(wide.pixel(2, 0), kColour);
  EXPECT_EQ(wide.pixel(4, 3), kColour);
  EXPECT_EQ(wide.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(wide.pixel(5, 3), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace skyloom
