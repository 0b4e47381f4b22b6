// The preview's overlay: where its lines land, and which repaints keep or wipe it.
#include "app/preview_widget.h"

#include <gtest/gtest.h>

#include <QImage>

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

}  // namespace
}  // namespace skyloom
