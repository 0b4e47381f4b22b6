// The mesh commands in the real skyloom, in a real X window under Xvfb, with the real mesher.
// Screenshots are left in the artefact folder (before, generated, properties, black, no_mesh_*).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tests/app/app_test_support.h"
#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::MainWindowTest;
using testing::Int32At;
using testing::ScratchFolder;

QMap<QString, QString> ReadFacts(const QString& file) {
  QMap<QString, QString> facts;
  QFile in(file);
  if (in.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : in.readAll().split('\n')) {
      const qsizetype equals = line.indexOf('=');
      if (equals > 0) facts[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
  }
  return facts;
}

int OverlayPixels(const QImage& shot) {
  int count = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) count += shot.pixel(x, y) == qRgb(200, 200, 200);
  return count;
}


using RealWindowMeshTest = MainWindowTest;

TEST_F(RealWindowMeshTest, GenerateDrawsSavesAndABlackPictureLeavesNoMesh) {
  ScratchFolder folder;
  for (const char* program : {"skyloom", "terra", "waitmark.exe"}) {
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
  }
  QImage black(640, 480, QImage::Format_RGB32);
  black.fill(Qt::black);
  const QString blackFile = QString::fromStdString((folder / "black.png").string());
  ASSERT_TRUE(black.save(blackFile));
  // Where Redraw Mesh lies in the window, menu bar included, as the same window lays it out here.
  window->show();
  auto* button = window->findChild<QPushButton*>("Command2");
  const QPoint redraw = button->mapTo(window.get(), button->rect().center());

  const QString artefacts = SKYLOOM_ARTEFACT_DIR "/real_window_mesh";
  QDir(artefacts).removeRecursively();
  QProcess run;
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  run.start("bash", {SKYLOOM_SOURCE_DIR "/tests/app/in_x_server.sh", "bash",
                         SKYLOOM_SOURCE_DIR "/tests/app/drive_generate.sh",
                         QString::fromStdString(folder.path().string()), artefacts, blackFile,
                         QString::number(redraw.x()), QString::number(redraw.y())});
  ASSERT_TRUE(run.waitForFinished(100000)) << "the real window run did not finish";
  EXPECT_EQ(run.exitCode(), 0);
  const QMap<QString, QString> facts = ReadFacts(artefacts + "/facts.txt");

  // Generate BTG drew the overlay over the bare picture.
  EXPECT_EQ(facts.value("flag"), "1");
  const QImage before(artefacts + "/before.png"), generated(artefacts + "/generated.png");
  ASSERT_FALSE(generated.isNull());
  EXPECT_LT(OverlayPixels(before), 20);
  EXPECT_GT(OverlayPixels(generated), 2000);

  // Mesh Properties answered, and Save BTG As wrote the mesh under the name as typed.
  EXPECT_EQ(facts.value("box_properties"), "yes");
  ASSERT_EQ(facts.value("saved"), "yes");
  const std::string btg = folder.ReadFile((artefacts + "/saved").toStdString());
  const std::int32_t vertices = Int32At(btg, 4), polygons = Int32At(btg, 12);
  EXPECT_EQ(vertices, 1000);
  EXPECT_GT(polygons, 1000);
  EXPECT_EQ(btg.size(), 140u + 40u * vertices + 16u * polygons);

  // Loading the black picture wiped the overlay; Redraw Mesh then left no mesh without a word,
  // and the three commands said there is none.
  EXPECT_LT(OverlayPixels(QImage(artefacts + "/black.png")), 20);
  EXPECT_EQ(facts.value("box_after_first_redraw"), "no");
  EXPECT_EQ(facts.value("box_no_mesh_redraw"), "yes");
  EXPECT_EQ(facts.value("box_no_mesh_properties"), "yes");
  EXPECT_EQ(facts.value("box_no_mesh_save"), "yes");
  EXPECT_EQ(facts.value("ended"), "yes");
}

}  // namespace
}  // namespace skyloom
