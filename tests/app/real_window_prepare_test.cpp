// The Prepare Picture window in the real skyloom, in a real X window under Xvfb, with openbox and
// on the bare server: Apply shows the prepared picture in the preview, Revert the loaded one.
// Screenshots are left in the artefact folder (real_window_prepare_openbox, _bare).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <random>

#include "tests/app/real_window_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::DriveInXServer;
using testing::ScratchFolder;

// A nebula on a lifted, noisy sky, whose preparation turns the sky black.
QImage RawSky() {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    QRadialGradient glow(QPointF(320, 240), 150);
    glow.setColorAt(0, QColor(255, 200, 170));
    glow.setColorAt(0.6, QColor(150, 50, 190));
    glow.setColorAt(1, Qt::black);
    painter.fillRect(image.rect(), glow);
  }
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, 4);
  for (int y = 0; y < 480; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < 640; ++x) {
      const auto lift = [&](int v) {
        return std::clamp(static_cast<int>(std::lround(v + 40 + noise(random))), 0, 255);
      };
      line[x] = qRgb(lift(qRed(line[x])), lift(qGreen(line[x])), lift(qBlue(line[x])));
    }
  }
  return image;
}

// The mean grey of the preview's top-left corner in a screenshot of the main window: the
// preview lies at 120, 480 twips of the client area, so its corner region sits a little way in.
double SkyGrey(const QImage& shot) {
  double sum = 0;
  int count = 0;
  for (int y = 60; y < 90; ++y)
    for (int x = 20; x < 50; ++x) sum += qGray(shot.pixel(x, y)), ++count;
  return count == 0 ? -1 : sum / count;
}

TEST(RealWindowPrepareTest, ApplyShowsThePreparedPictureAndRevertTheLoadedOne) {
  ScratchFolder folder;
  ASSERT_TRUE(RawSky().save(QString::fromStdString((folder / "raw.png").string())));
  for (const char* mode : {"openbox", "bare"}) {
    const QString artefacts = QString(SKYLOOM_ARTEFACT_DIR "/real_window_prepare_") + mode;
    QDir(artefacts).removeRecursively();
    const QMap<QString, QString> facts =
        DriveInXServer("drive_prepare.sh",
                       {SKYLOOM_BIN_DIR "/skyloom", artefacts,
                        QString::fromStdString((folder / "raw.png").string()), mode},
                       artefacts);
    EXPECT_EQ(facts.value("prepare_window"), "yes") << mode;
    const double loaded = SkyGrey(QImage(artefacts + "/loaded.png"));
    const double applied = SkyGrey(QImage(artefacts + "/applied.png"));
    const double reverted = SkyGrey(QImage(artefacts + "/reverted.png"));
    // The lifted sky (about 40) goes black with Apply and comes back with Revert.
    EXPECT_GT(loaded, 30) << mode;
    EXPECT_LT(applied, 5) << mode;
    EXPECT_NEAR(reverted, loaded, 1) << mode;
    EXPECT_EQ(facts.value("ended"), "yes") << mode;
  }
}

}  // namespace
}  // namespace skyloom
