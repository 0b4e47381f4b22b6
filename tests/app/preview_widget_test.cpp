// The preview's overlay: where its lines land, and which repaints keep or wipe it.
#include "app/preview_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "mesh/grid.h"
#include "platform/twips.h"

namespace skyloom {
namespace {

constexpr QRgb kOverlay = qRgb(200, 200, 200);

// A preview placed as in the main window, showing an all-black picture.
class PreviewWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TwipsPerPixel(), 15);
    QImage black(640, 480, QImage::Format_RGB32);
    black.fill(Qt::black);
    preview.SetPicture(black);
    preview.setGeometry(8, 32, 427, 320);
    // Grid row 100 from column 0 to 639, in window twips.
    preview.AddOverlayLines(
        {QLine(kPreviewLeft, kPreviewTop + 1000, kPreviewLeft + 6390, kPreviewTop + 1000)});
  }
  QImage Shown() { return preview.grab().toImage(); }

  PreviewWidget preview;
};

TEST_F(PreviewWidgetTest, LinesLandOnTheWindowPixelsOfTheirTwips) {
  const QImage shown = Shown();
  // Window y = 1480 twips = pixel 98; the preview starts at pixel 32.
  for (int x : {0, 100, 200, 426}) EXPECT_EQ(shown.pixel(x, 66), kOverlay) << x;
  EXPECT_EQ(shown.pixel(200, 65), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(200, 67), qRgb(0, 0, 0));
}

TEST_F(PreviewWidgetTest, WindowSystemRepaintsKeepTheOverlay) {
  preview.update();
  preview.repaint();
  EXPECT_EQ(Shown().pixel(200, 66), kOverlay);
  EXPECT_EQ(preview.overlayLines().size(), 1u);
}

TEST_F(PreviewWidgetTest, RefreshAndANewPictureWipeTheOverlay) {
  preview.Refresh();
  EXPECT_TRUE(preview.overlayLines().empty());
  EXPECT_EQ(Shown().pixel(200, 66), qRgb(0, 0, 0));

  preview.AddOverlayLines(
      {QLine(kPreviewLeft, kPreviewTop, kPreviewLeft + 6390, kPreviewTop + 4790)});
  QImage white(10, 10, QImage::Format_RGB32);
  white.fill(Qt::white);
  preview.SetPicture(white);
  EXPECT_TRUE(preview.overlayLines().empty());
  EXPECT_EQ(Shown().pixel(200, 66), qRgb(255, 255, 255));
}

TEST_F(PreviewWidgetTest, PictureIsStretchedInsideASingleLineBorder) {
  const QImage shown = Shown();
  EXPECT_EQ(shown.size(), QSize(427, 320));
  EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
  QImage white(3, 2, QImage::Format_RGB32);
  white.fill(Qt::white);
  preview.SetPicture(white);
  const QImage stretched = Shown();
  for (const QPoint corner : {QPoint(1, 1), QPoint(425, 1), QPoint(1, 318), QPoint(425, 318)}) {
    EXPECT_EQ(stretched.pixel(corner), qRgb(255, 255, 255));
  }
  for (const QPoint border : {QPoint(0, 0), QPoint(426, 160), QPoint(200, 319)}) {
    EXPECT_EQ(stretched.pixel(border), qRgb(0, 0, 0));
  }
}

// A mesh's overlay as the preview shows it: every line drawn over the picture, as one QPainter
// draws the lines one by one from twips, in the order and direction given, lines that leave the
// preview and lines of one pixel included.
TEST(PreviewOverlayTest, ShowsEveryLineAsDrawingEachOneWould) {
  ASSERT_EQ(TwipsPerPixel(), 15);
  QImage picture(640, 480, QImage::Format_RGB32);
  picture.fill(qRgb(30, 60, 90));
  PreviewWidget preview;
  preview.SetPicture(picture);
  preview.setGeometry(8, 32, 427, 320);
  const QImage bare = preview.grab().toImage();

  // A jittered lattice of grid points, two triangles per cell, corners 0-1, 1-2, 0-2 of each, so
  // that inner edges come twice in opposite directions; and lines that leave the preview.
  std::mt19937 random(3);
  const auto point = [&](int column, int row) {
    const int x = std::clamp(column * 7 + static_cast<int>(random() % 5) - 2, 0, 640);
    const int y = std::clamp(row * 6 + static_cast<int>(random() % 5) - 2, 0, 480);
    return QPoint(kPreviewLeft + 10 * x, kPreviewTop + 10 * y);
  };
  std::vector<std::vector<QPoint>> lattice(93, std::vector<QPoint>(81));
  for (int column = 0; column < 93; ++column)
    for (int row = 0; row < 81; ++row) lattice[column][row] = point(column, row);
  std::vector<QLine> lines;
  for (int column = 0; column + 1 < 93; ++column) {
    for (int row = 0; row + 1 < 81; ++row) {
      const QPoint a = lattice[column][row], b = lattice[column + 1][row];
      const QPoint c = lattice[column + 1][row + 1], d = lattice[column][row + 1];
      lines.insert(lines.end(), {QLine(a, b), QLine(b, c), QLine(a, c)});
      lines.insert(lines.end(), {QLine(a, c), QLine(c, d), QLine(a, d)});
    }
  }
  lines.insert(lines.end(),
               {QLine(-3000, -2000, 9000, 9000), QLine(9000, 100, 100, 9000),
                QLine(kPreviewLeft + 50, kPreviewTop + 50, kPreviewLeft + 50, kPreviewTop + 50)});
  preview.AddOverlayLines(lines);

  // The picture with every line drawn over it, for the preview placed at `place` in the window.
  const auto expected = [&](QPoint place) {
    QImage image = bare;
    QPainter painter(&image);
    painter.setPen(QPen(QColor(200, 200, 200), 0, Qt::SolidLine));
    const auto pixel = [&](QPoint twips) {
      return QPoint(static_cast<int>(std::floor(twips.x() / 15.0)) - place.x(),
                    static_cast<int>(std::floor(twips.y() / 15.0)) - place.y());
    };
    for (const QLine& line : lines) painter.drawLine(pixel(line.p1()), pixel(line.p2()));
    return image;
  };
  const auto shown = [&] { return preview.grab().toImage().convertToFormat(bare.format()); };
  ASSERT_NE(shown(), bare);
  EXPECT_EQ(shown(), expected(QPoint(8, 32)));
  // Moved, the lines land on the window pixels of their twips again.
  preview.move(20, 40);
  EXPECT_EQ(shown(), expected(QPoint(20, 40)));
}

// At a device pixel ratio above 1 (ctest runs this as app_overlay_scaled, under
// QT_SCALE_FACTOR=2) the overlay is drawn at the screen's pixels: each line where a painter of
// the screen's ratio draws it from the window pixels of its twips, over the picture at full
// resolution.
TEST(PreviewOverlayTest, ScaledScreensShowTheLinesAtTheirPixels) {
  ASSERT_EQ(TwipsPerPixel(), 15);
  PreviewWidget preview;
  if (preview.devicePixelRatioF() == 1) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
  QImage picture(640, 480, QImage::Format_RGB32);
  picture.fill(qRgb(30, 60, 90));
  QPainter(&picture).fillRect(100, 100, 200, 150, qRgb(220, 120, 20));
  preview.SetPicture(picture);
  preview.setGeometry(8, 32, 427, 320);
  const QImage bare = preview.grab().toImage();
  ASSERT_EQ(bare.size(), QSize(427, 320) * preview.devicePixelRatioF());

  std::vector<QLine> lines;
  for (int k = 0; k < 40; ++k) {
    const QPoint a(kPreviewLeft + 10 * (k * 16), kPreviewTop + 10 * (k * 7 % 480));
    const QPoint b(kPreviewLeft + 10 * (639 - k * 9), kPreviewTop + 10 * (k * 12 % 480));
    lines.emplace_back(a, b);
  }
  lines.emplace_back(kPreviewLeft, kPreviewTop + 1000, kPreviewLeft + 6390, kPreviewTop + 1000);
  preview.AddOverlayLines(lines);

  QImage expected = bare;
  {
    QPainter painter(&expected);
    painter.setPen(QPen(QColor(200, 200, 200), 0, Qt::SolidLine));
    const auto pixel = [](QPoint twips) {
      return QPoint(static_cast<int>(std::floor(twips.x() / 15.0)) - 8,
                    static_cast<int>(std::floor(twips.y() / 15.0)) - 32);
    };
    for (const QLine& line : lines) painter.drawLine(pixel(line.p1()), pixel(line.p2()));
  }
  const QImage shown = preview.grab().toImage().convertToFormat(bare.format());
  ASSERT_NE(shown, bare);
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace skyloom
