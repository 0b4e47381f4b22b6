// Files opened from outside in the real skyloom, in a real X window under Xvfb: a picture and a
// BTG file given on its command line and dropped on its main window from another program, with
// a window manager (openbox) and without; a name that is not UTF-8 and a named pipe on its
// command line. Screenshots are left in the artefact folder
// (real_window_open_bare, real_window_open_openbox: arg_picture, drop_btg, arg_btg, drop_picture).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <filesystem>

#include "mesh/mesh_tables.h"
#include "pipeline/btg_files.h"
#include "tests/app/real_window_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::DriveInXServer;
using testing::ScratchFolder;

// A picture in four quadrants of plain colours, top left, top right, bottom left, bottom right.
const QRgb kQuadrants[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

QImage QuadrantsPicture() {
  QImage picture(640, 480, QImage::Format_RGB32);
  QPainter painter(&picture);
  for (int q = 0; q < 4; ++q) painter.fillRect(q % 2 * 320, q / 2 * 240, 320, 240, kQuadrants[q]);
  return picture;
}

// Whether the main window's screenshot shows the quadrants in its preview: the preview lies 8, 32
// pixels into the client area below the menu bar, whose height is looked for.
bool ShowsQuadrants(const QImage& shot) {
  if (shot.isNull()) return false;
  // A point well inside each quadrant of the 427 x 320 pixel preview.
  const QPoint inside[] = {{100, 70}, {320, 70}, {100, 250}, {320, 250}};
  for (int menuBar = 0; menuBar < 60; ++menuBar) {
    bool all = true;
    for (int q = 0; q < 4 && all; ++q) {
      const QPoint at = inside[q] + QPoint(8, menuBar + 32);
      all = shot.valid(at) && shot.pixel(at) == kQuadrants[q];
    }
    if (all) return true;
  }
  return false;
}

int OverlayPixels(const QImage& shot) {
  int count = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) count += shot.pixel(x, y) == qRgb(200, 200, 200);
  return count;
}

class RealWindowOpenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealWindowOpenTest, PicturesAndBtgFilesOpenFromTheCommandLineAndByDropping) {
  // A program folder of its own, the picture, and a BTG file of four triangles meeting in the
  // middle of the grid.
  ScratchFolder folder;
  for (const char* program : {"skyloom", "terra", "waitmark.exe"}) {
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
  }
  ASSERT_TRUE(QuadrantsPicture().save(QString::fromStdString((folder / "quadrants.png").string())));
  ClearMesh();
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {639, 479}, {0, 479}, {320, 240}}) {
    AddVertex(x, y);
    ColorVertex(Mesh().vertexCount, 180, 90, 40);
  }
  for (int k = 1; k <= 4; ++k) AddTriangle(k, k % 4 + 1, 5);
  ASSERT_TRUE(SaveBtgFile(folder / "four.BTG").ok());
  ClearMesh();

  const QString mode = GetParam();
  const QString artefacts = SKYLOOM_ARTEFACT_DIR "/real_window_open_" + mode;
  QDir(artefacts).removeRecursively();
  const QMap<QString, QString> facts = DriveInXServer(
      "drive_open_files.sh",
      {QString::fromStdString((folder / "skyloom").string()), artefacts,
       QString::fromStdString((folder / "quadrants.png").string()),
       QString::fromStdString((folder / "four.BTG").string()), SKYLOOM_DRAG_SOURCE, mode},
      artefacts);

  // A picture on the command line: no splash, the picture in the preview; a BTG file dropped on
  // it draws its mesh over that picture.
  EXPECT_EQ(facts.value("arg_picture_first_window_is_main"), "yes");
  EXPECT_TRUE(ShowsQuadrants(QImage(artefacts + "/arg_picture.png")));
  EXPECT_EQ(facts.value("drop_btg_drag"), "dropped");
  EXPECT_GT(OverlayPixels(QImage(artefacts + "/drop_btg.png")), 500);
  EXPECT_EQ(facts.value("first_exit_status"), "0");

  // A BTG file on the command line: its mesh over the built-in picture; a picture dropped on it
  // takes the preview and wipes the overlay.
  EXPECT_EQ(facts.value("arg_btg_first_window_is_main"), "yes");
  EXPECT_GT(OverlayPixels(QImage(artefacts + "/arg_btg.png")), 500);
  EXPECT_EQ(facts.value("drop_picture_drag"), "dropped");
  EXPECT_TRUE(ShowsQuadrants(QImage(artefacts + "/drop_picture.png")));
  EXPECT_LT(OverlayPixels(QImage(artefacts + "/drop_picture.png")), 20);
  EXPECT_EQ(facts.value("ended"), "yes");
  EXPECT_EQ(facts.value("exit_status"), "0");
}

TEST(RealWindowOddFilesTest, ANameNotInUtf8OpensAndANamedPipeIsRefusedWithoutWaiting) {
  ScratchFolder folder;
  for (const char* program : {"skyloom", "terra", "waitmark.exe"}) {
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
  }
  ASSERT_TRUE(QuadrantsPicture().save(QString::fromStdString((folder / "quadrants.png").string())));
  const QString artefacts = SKYLOOM_ARTEFACT_DIR "/real_window_odd_files";
  QDir(artefacts).removeRecursively();
  const QMap<QString, QString> facts =
      DriveInXServer("drive_odd_files.sh",
                     {QString::fromStdString((folder / "skyloom").string()), artefacts,
                      QString::fromStdString((folder / "quadrants.png").string())},
                     artefacts);
  EXPECT_TRUE(ShowsQuadrants(QImage(artefacts + "/odd_name.png")));
  EXPECT_EQ(facts.value("odd_name_exit_status"), "0");
  EXPECT_EQ(facts.value("pipe_refused"), "yes");
  EXPECT_EQ(facts.value("ended"), "yes");
  EXPECT_EQ(facts.value("exit_status"), "0");
}

INSTANTIATE_TEST_SUITE_P(Managers, RealWindowOpenTest, ::testing::Values("bare", "openbox"));

}  // namespace
}  // namespace skyloom
