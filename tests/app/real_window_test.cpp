// The real skyloom in a real X window: splash, OK, main window, Help windows, Exit, screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMap>

#include "app/art.h"
#include "tests/app/real_window_support.h"

namespace skyloom {
namespace {

// Runs the driving script under a fresh X server and returns its facts; the screenshots stay in
// the artefact folder (splash.png, main.png, tips.png, about.png).
QMap<QString, QString> DriveRealWindow(const QString& artefacts) {
  QDir(artefacts).removeRecursively();
  return testing::DriveInXServer("drive_real_window.sh", {SKYLOOM_BIN_DIR "/skyloom", artefacts},
                                 artefacts, 50000);
}

// The sum of the channel differences of two colours.
int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

TEST(RealWindowTest, OkOnTheSplashOpensTheMainWindowAndTheHelpWindowsWork) {
  const QString artefacts = SKYLOOM_ARTEFACT_DIR "/real_window";
  const QMap<QString, QString> facts = DriveRealWindow(artefacts);

  EXPECT_EQ(facts.value("splash_found"), "yes");
  EXPECT_EQ(facts.value("main_title"), "Skyloom V3");
  EXPECT_EQ(facts.value("splash_gone"), "yes");
  // First start: outer frame at 1000, 1000 twips, 6500 x 6500 (no window manager, no frame).
  EXPECT_EQ(facts.value("main_geometry"), "67,67,433,433");
  EXPECT_EQ(facts.value("tips_title"), "Skyloom V3 Tips");
  EXPECT_EQ(facts.value("tips_open_after_escape"), "yes");
  EXPECT_EQ(facts.value("tips_open_after_enter"), "no");
  EXPECT_EQ(facts.value("about_title"), "About Skyloom V3");
  EXPECT_EQ(facts.value("about_open_after_escape"), "no");
  EXPECT_EQ(facts.value("ended"), "yes");
  EXPECT_EQ(facts.value("exit_status"), "0");
  // Exit stored the enlarged window: 460 x 440 pixels at 67, 67.
  EXPECT_EQ(facts.value("stored_MainLeft"), "1005");
  EXPECT_EQ(facts.value("stored_MainTop"), "1005");
  EXPECT_EQ(facts.value("stored_MainWidth"), "6900");
  EXPECT_EQ(facts.value("stored_MainHeight"), "6600");

  for (const char* name : {"splash", "main", "tips", "about"}) {
    EXPECT_FALSE(QImage(artefacts + "/" + name + ".png").isNull()) << name;
  }
  // The screenshot of the main window shows the built-in picture in the preview: the preview's
  // middle sits at 8 + 213, 32 + 160 pixels of the client area, below the menu bar.
  const QImage main(artefacts + "/main.png");
  const QImage picture =
      DefaultPicture().scaled(425, 318, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ASSERT_FALSE(main.isNull());
  int menuBar = 0;
  int best = 1 << 30;
  for (int top = 0; top < 60; ++top) {
    const int distance = Distance(main.pixel(9 + 212, top + 33 + 159), picture.pixel(212, 159)) +
                         Distance(main.pixel(9 + 100, top + 33 + 100), picture.pixel(100, 100)) +
                         Distance(main.pixel(9 + 300, top + 33 + 220), picture.pixel(300, 220));
    if (distance < best) {
      best = distance;
      menuBar = top;
    }
  }
  EXPECT_LT(best, 30) << "menu bar height " << menuBar;
}

}  // namespace
}  // namespace skyloom
