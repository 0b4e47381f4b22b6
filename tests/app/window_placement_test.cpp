// The frame arithmetic of window placement, with frames whose four sides differ, and what the
// main window keeps when it closes without a move.
#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <QSettings>

#include "platform/twips.h"
#include "tests/app/app_test_support.h"

namespace skyloom {
namespace {

using testing::MainWindowTest;
using testing::TestSettings;

// Left, top, right, bottom: openbox's frame of a sizable window (border 1, caption bar 20, resize
// handle 5), one of a fixed-size dialog, and one with every side different.
const QMargins kFrames[] = {{1, 20, 1, 5}, {1, 20, 1, 1}, {3, 24, 7, 11}};

TEST(WindowPlacementTest, ClientAreaSitsInsideTheFrameByEachSide) {
  EXPECT_EQ(ClientInFrame(QRect(67, 67, 433, 433), kFrames[0]), QRect(68, 87, 431, 408));
  EXPECT_EQ(ClientInFrame(QRect(0, 0, 1280, 1024), kFrames[0]), QRect(1, 20, 1278, 999));
  EXPECT_EQ(ClientInFrame(QRect(10, 10, 100, 100), kFrames[2]), QRect(13, 34, 90, 65));
  EXPECT_EQ(FrameAroundClient(QRect(13, 34, 90, 65), kFrames[2]), QRect(10, 10, 100, 100));
  // A frame smaller than its own sides holds an empty client area, not a negative one.
  const QRect tiny = ClientInFrame(QRect(5, 5, 6, 20), kFrames[2]);
  EXPECT_EQ(tiny.topLeft(), QPoint(8, 29));
  EXPECT_EQ(tiny.size(), QSize(0, 0));
}

TEST(WindowPlacementTest, RestoringAndStoringAgainCreepsNowhere) {
  ASSERT_EQ(TwipsPerPixel(), 15);
  const WindowPlacement placements[] = {{1000, 1000, 6500, 6500},
                                        {990, 705, 6525, 6870},
                                        {-15, -15, 19230, 15450},
                                        {0, 0, 19200, 15360}};
  for (const QMargins& frame : kFrames) {
    for (const WindowPlacement& start : placements) {
      // Each run: the stored frame in pixels, the client area inside it, the frame around that.
      WindowPlacement placement = start;
      const QRect first = FrameOfPlacement(placement);
      for (int run = 0; run < 3; ++run) {
        const QRect shown =
            FrameAroundClient(ClientInFrame(FrameOfPlacement(placement), frame), frame);
        EXPECT_EQ(shown, first) << "run " << run;
        placement = PlacementOfFrame(shown);
      }
      EXPECT_EQ(FrameOfPlacement(placement), first);
    }
  }
}

// A 1280 x 1024 screen less a 24-pixel panel along the bottom.
const QRect kWorkArea(0, 0, 1280, 1000);

TEST(WindowPlacementTest, TheCaptionBarIsKeptWholeOnTheWorkArea) {
  const struct {
    const char* name;
    QRect frame;
    int caption;
    QPoint opensAt;
  } cases[] = {
      {"on the work area", {67, 67, 433, 433}, 20, {67, 67}},
      {"lower part below it", {100, 800, 400, 433}, 20, {100, 800}},
      {"above it", {100, -50, 400, 300}, 20, {100, 0}},
      {"a maximized frame's borders beyond the screen", {-5, -5, 1290, 1008}, 20, {0, 0}},
      {"left of it", {-300, 100, 400, 300}, 20, {0, 100}},
      {"right of it", {1200, 100, 400, 300}, 20, {880, 100}},
      {"caption below it", {100, 995, 400, 300}, 20, {100, 980}},
      {"far off every screen", {-90000, 90000, 400, 300}, 20, {0, 980}},
      {"no caption bar: its top row", {100, 1100, 400, 300}, 0, {100, 999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect placed = CaptionOnWorkArea(c.frame, kWorkArea, c.caption);
    EXPECT_EQ(placed.topLeft(), c.opensAt);
    EXPECT_EQ(placed.size(), c.frame.size()) << "the stored size is kept";
  }
}

TEST(WindowPlacementTest, AWholeFrameIsMovedOntoTheWorkAreaAndShrunkToIt) {
  const struct {
    const char* name;
    QRect frame;
    QRect placed;
  } cases[] = {
      {"on the work area", {67, 67, 433, 433}, {67, 67, 433, 433}},
      {"beyond its bottom right", {1000, 900, 400, 300}, {880, 700, 400, 300}},
      {"above its top left", {-20, -30, 400, 300}, {0, 0, 400, 300}},
      {"larger than it", {-10, -10, 2000, 1500}, {0, 0, 1280, 1000}},
      {"taller than it", {300, 200, 400, 1200}, {300, 0, 400, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WholeOnWorkArea(c.frame, kWorkArea), c.placed);
  }
}

TEST_F(MainWindowTest, ClosingWithoutAMoveStoresTheValuesItStartedWith) {
  // 7000.5 twips is no whole pixel: the window shows at the nearest one, and the store keeps the
  // value as it was rather than the pixel's twips.
  for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"}) {
    TestSettings().setValue(QString("Settings/") + key, "7000.5");
  }
  TestSettings().sync();
  window = std::make_unique<frmMain>();
  window->Load();
  window->show();
  QCoreApplication::processEvents();
  window->close();
  TestSettings().sync();
  for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"}) {
    EXPECT_EQ(TestSettings().value(QString("Settings/") + key).toString(), "7000.5") << key;
  }
}

}  // namespace
}  // namespace skyloom
