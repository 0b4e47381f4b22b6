// The mesh commands in the real skyloom, in a real X window under Xvfb, with the real mesher,
// the View menu's Open BTG and Rendered Mesh, and the wait for a mesher that never ends,
// cancelled. Screenshots are left in the artefact folder (real_window_mesh: before, generated,
// properties, black, no_mesh_*; real_window_render: no_mesh, rendered, opened, heat_map, damaged,
// after_damaged; real_window_cancel: waiting, after_escape).
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QPushButton>
#include <cstdint>
#include <filesystem>

#include "app/picture_view.h"
#include "app/rendered_mesh_window.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/btg_files.h"
#include "platform/raster_image.h"
#include "render/image_error.h"
#include "render/mesh_render.h"
#include "tests/app/app_test_support.h"
#include "tests/app/real_window_support.h"
#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::DriveInXServer;
using testing::Int32At;
using testing::MainWindowTest;
using testing::ScratchFolder;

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
  const QMap<QString, QString> facts =
      DriveInXServer("drive_generate.sh",
                     {QString::fromStdString(folder.path().string()), artefacts, blackFile,
                      QString::number(redraw.x()), QString::number(redraw.y())},
                     artefacts);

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

// Pixels of `shot` inside `area` that differ from `expected` (of the area's size).
int DifferentPixels(const QImage& shot, const QRect& area, const QImage& expected) {
  const QImage part = shot.copy(area).convertToFormat(QImage::Format_RGB32);
  const QImage want = expected.convertToFormat(QImage::Format_RGB32);
  if (part.size() != want.size()) return area.width() * area.height();
  int count = 0;
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x) count += part.pixel(x, y) != want.pixel(x, y);
  return count;
}

TEST_F(RealWindowMeshTest, OpenBtgShowsTheCoreRenderAndRefusesADamagedFile) {
  // A BTG written by Skyloom: Generate BTG on the built-in picture here, then Save BTG As.
  ScratchFolder folder;
  folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "terra");
  folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "waitmark.exe");
  window->SetProgramFolder(folder.path());
  window->findChild<QAction*>("mnuFileClose")->trigger();
  ASSERT_GT(Mesh().faceCount, 0);
  ASSERT_TRUE(SaveBtgFile(folder / "good.BTG").ok());
  const std::string good = folder.Read("good.BTG");
  folder.Write("damaged.BTG", good.substr(0, good.size() - 1));
  RgbImage render;
  RenderMesh(CopyMeshTables(), &render);
  const RgbImage heatMap = ErrorHeatMap(render, RgbImageOf(window->previewRaster().raster()));

  // Where the render lies in the Rendered Mesh window, as the same window lays it out here.
  window->findChild<QAction*>("mnuViewRenderedMesh")->trigger();
  const QRect view =
      window->findChild<frmRenderedMesh*>()->findChild<PictureView*>("picRender")->geometry();
  auto stretched = [&](const RgbImage& image) {
    return QImageOf(image).scaled(view.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };

  const QString artefacts = SKYLOOM_ARTEFACT_DIR "/real_window_render";
  QDir(artefacts).removeRecursively();
  const QMap<QString, QString> facts =
      DriveInXServer("drive_render.sh",
                     {SKYLOOM_BIN_DIR "/skyloom", artefacts,
                      QString::fromStdString((folder / "good.BTG").string()),
                      QString::fromStdString((folder / "damaged.BTG").string())},
                     artefacts);
  EXPECT_EQ(facts.value("render_window"), "yes");

  // No mesh: the render side is black. Then the opened file's render, pixel for pixel as the
  // core renders it and the view stretches it, and the heat map.
  QImage allBlack(view.size(), QImage::Format_RGB32);
  allBlack.fill(Qt::black);
  EXPECT_EQ(DifferentPixels(QImage(artefacts + "/no_mesh.png"), view, allBlack), 0);
  EXPECT_EQ(DifferentPixels(QImage(artefacts + "/rendered.png"), view, stretched(render)), 0);
  EXPECT_EQ(DifferentPixels(QImage(artefacts + "/heat_map.png"), view, stretched(heatMap)), 0);
  EXPECT_GT(OverlayPixels(QImage(artefacts + "/opened.png")), 2000);

  // The damaged file: a message box, and the window still shows the good mesh.
  EXPECT_EQ(facts.value("damaged_box"), "yes");
  EXPECT_EQ(DifferentPixels(QImage(artefacts + "/after_damaged.png"), view, stretched(render)), 0);
  EXPECT_EQ(facts.value("ended"), "yes");
}

// The wait for a mesher that never ends, cancelled in the real window with Escape and with a
// click on the Cancel button over the progress bars: the mesher is stopped, nothing is said.
TEST_F(RealWindowMeshTest, EscapeAndTheCancelButtonStopAMesherThatNeverEnds) {
  ScratchFolder folder;
  for (const char* program : {"skyloom", "waitmark.exe"}) {
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / program);
  }
  folder.Write("terra", "#!/bin/sh\necho $$ > terra.pid\nsleep 60\n");
  std::filesystem::permissions(folder / "terra", std::filesystem::perms::owner_all);
  // The Cancel button lies over both progress bars; its middle in pixels of the window.
  window->show();
  const QWidget* top = window->findChild<QWidget*>("ProgressBar1");
  const QWidget* bottom = window->findChild<QWidget*>("ProgressBar2");
  const QPoint cancel = (top->mapTo(window.get(), QPoint(0, 0)) +
                         bottom->mapTo(window.get(), bottom->rect().bottomRight())) /
                        2;

  const QString artefacts = SKYLOOM_ARTEFACT_DIR "/real_window_cancel";
  QDir(artefacts).removeRecursively();
  const QMap<QString, QString> facts =
      DriveInXServer("drive_cancel.sh",
                     {QString::fromStdString(folder.path().string()), artefacts,
                      QString::number(cancel.x()), QString::number(cancel.y())},
                     artefacts);
  for (const char* way : {"escape", "click"}) {
    EXPECT_EQ(facts.value(QString("terra_ended_") + way), "yes") << way;
    EXPECT_EQ(facts.value(QString("box_") + way), "no") << way;
  }
  EXPECT_EQ(facts.value("ended"), "yes");
  // The button showed during the wait and went with it.
  const QImage waiting(artefacts + "/waiting.png"), after(artefacts + "/after_escape.png");
  ASSERT_FALSE(waiting.isNull());
  ASSERT_FALSE(after.isNull());
  EXPECT_NE(waiting.copy(QRect(cancel - QPoint(40, 10), QSize(80, 20))),
            after.copy(QRect(cancel - QPoint(40, 10), QSize(80, 20))));
}

}  // namespace
}  // namespace skyloom
