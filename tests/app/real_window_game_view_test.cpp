// Game View in the real skyloom, in a real X window under Xvfb with Mesa's OpenGL, under openbox
// and on the bare server: the window's pixels against skyloom-batch's software view of the same
// look, the seam line, and Save Panorama As against skyloom-batch --panorama. The mesh is the
// Tips window's poor example at 30000 vertices: it fills the frame, so the seam and the poles
// show. Screenshots are left in the artefact folder (real_window_game_view_MODE: middle, seam,
// pole, lines, and plain_* without the seam line).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/app/real_window_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::DriveInXServer;
using testing::ScratchFolder;

// Runs skyloom-batch from `folder` with `arguments`; its exit status.
int RunBatch(const ScratchFolder& folder, const QStringList& arguments) {
  QProcess batch;
  batch.setProcessChannelMode(QProcess::ForwardedChannels);
  batch.start(QString::fromStdString((folder / "skyloom-batch").string()), arguments);
  if (!batch.waitForFinished(60000)) {
    batch.kill();
    return -1;
  }
  return batch.exitStatus() == QProcess::NormalExit ? batch.exitCode() : -1;
}

// The share of `expected`'s pixels whose channels all lie within `levels` of the same pixel of
// `shot` (from its top left corner).
double ShareWithin(const QImage& shot, const QImage& expected, int levels) {
  if (shot.width() < expected.width() || shot.height() < expected.height()) return 0;
  long close = 0;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = expected.pixel(x, y);
      close += std::abs(qRed(a) - qRed(b)) <= levels && std::abs(qGreen(a) - qGreen(b)) <= levels &&
               std::abs(qBlue(a) - qBlue(b)) <= levels;
    }
  }
  return static_cast<double>(close) / (expected.width() * expected.height());
}

// Pixels of the view part (800 x 600 from the top left) that differ between two shots.
int PixelsApart(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < std::min({600, a.height(), b.height()}); ++y) {
    for (int x = 0; x < std::min({800, a.width(), b.width()}); ++x)
      count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

class RealWindowGameViewTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealWindowGameViewTest, MatchesTheBatchViewAndSavesItsPanorama) {
  const QString mode = GetParam();
  ScratchFolder folder;
  for (const char* program : {"skyloom", "skyloom-batch", "terra", "waitmark.exe"}) {
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
  }
  const QString mesh = QString::fromStdString((folder / "poor.BTG").string());
  ASSERT_EQ(RunBatch(folder, {"-p", "30000", SKYLOOM_SOURCE_DIR "/app/art/poor.png", mesh}), 0);

  const QString artefacts = SKYLOOM_ARTEFACT_DIR "/real_window_game_view_" + mode;
  QDir(artefacts).removeRecursively();
  const QString panorama = artefacts + "/panorama.png";
  const QMap<QString, QString> facts = DriveInXServer(
      "drive_game_view.sh",
      {QString::fromStdString((folder / "skyloom").string()), artefacts, mode, mesh, panorama},
      artefacts, 140000);
  ASSERT_EQ(facts.value("game_window"), "yes");
  EXPECT_EQ(facts.value("ended"), "yes");

  // The view takes the window's top left 800 x 600 pixels as it opens; the batch draws the same
  // looks in software.
  struct Shot {
    const char* name;
    const char* look;
  };
  for (const Shot& shot : {Shot{"middle", "0,0"}, Shot{"seam", "180,0"}, Shot{"pole", "0,90"}}) {
    SCOPED_TRACE(shot.name);
    const QString expected = artefacts + "/batch_" + shot.name + ".png";
    ASSERT_EQ(RunBatch(folder, {"--show", mesh, "--game-view", expected, "--look", shot.look,
                                "--fov", "90", "--size", "800x600"}),
              0);
    const QImage plain(artefacts + "/plain_" + shot.name + ".png");
    const QImage batch(expected);
    ASSERT_EQ(batch.size(), QSize(800, 600));
    EXPECT_GE(ShareWithin(plain, batch, 2), 0.99);
    // The seam line, from the pole to the pole behind the viewer, shows facing the seam (down the
    // whole view) and the pole (from the middle up), not facing the middle.
    const int seamLine = PixelsApart(plain, QImage(artefacts + "/" + shot.name + ".png"));
    if (QString(shot.name) == "middle") {
      EXPECT_EQ(seamLine, 0);
    } else {
      EXPECT_GT(seamLine, 250);
    }
  }

  // Save Panorama As wrote what skyloom-batch --panorama writes.
  ASSERT_EQ(facts.value("panorama"), "yes");
  const QString batchPanorama = artefacts + "/batch_panorama.png";
  ASSERT_EQ(RunBatch(folder, {"--show", mesh, "--panorama", batchPanorama}), 0);
  const QImage saved(panorama), expected(batchPanorama);
  EXPECT_EQ(saved.size(), QSize(2048, 1024));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
            expected.convertToFormat(QImage::Format_RGB32));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RealWindowGameViewTest,
                         ::testing::Values("openbox", "bare"));

}  // namespace
}  // namespace skyloom
