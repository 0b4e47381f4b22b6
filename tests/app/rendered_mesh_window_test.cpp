// Open BTG and the Rendered Mesh window: a file Skyloom wrote round-trips through the window, the
// window shows the core's render and figures and follows the mesh and the picture, and a damaged
// file is refused with the reader's message, leaving the mesh as it was.
#include "app/rendered_mesh_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "app/picture_view.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/btg_files.h"
#include "platform/raster_image.h"
#include "render/image_error.h"
#include "render/mesh_render.h"
#include "tests/app/app_test_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::AnswerNextFileDialog;
using testing::CloseNextMessageBox;
using testing::MainWindowTest;
using testing::ScratchFolder;

// Fixture that empties the mesh tables and shows the main window before each test, so every
// Rendered Mesh window starts from "No mesh in memory".
class RenderedMeshWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ClearMesh();
    window->show();
  }

  // The named action must exist: findChild returns null when no child has that object name, and
  // the call goes ahead without a check.
  void Choose(const char* item) { window->findChild<QAction*>(item)->trigger(); }

  // A coloured mesh over the whole grid, four triangles around the middle, saved by Skyloom's
  // writer as `name`; the tables are cleared afterwards.
  std::string WriteMeshFile(const std::string& name) {
    ClearMesh();
    // The four corners (0, 0) to (639, 479) and one inner point at (300, 200), which becomes
    // vertex 5.
    const int corners[5][2] = {{0, 0}, {639, 0}, {639, 479}, {0, 479}, {300, 200}};
    for (int k = 0; k < 5; ++k) {
      AddVertex(corners[k][0], corners[k][1]);
      // Vertices are numbered from 1, and each one gets its own colour; vertex 3 (k = 2), for
      // example, gets 100, 140, 90.
      ColorVertex(k + 1, 40 * k + 20, 200 - 30 * k, 90);
    }
    // Each triangle joins one outer edge to vertex 5. For k = 4 it is 4, 1, 5, because 4 % 4 + 1
    // wraps to 1, so the four triangles close the fan.
    for (int k = 1; k <= 4; ++k) AddTriangle(k, k % 4 + 1, 5);
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(SaveBtgFile(folder / name).ok());
    // Clearing again means the mesh only comes back through Open BTG, so the checks see what the
    // reader built.
    ClearMesh();
    // The saved bytes are returned so they can be compared with a later save or damaged in place.
    return folder.Read(name);
  }

  void OpenBtg(const std::string& name) {
    // The answer must be queued before the menu item runs, since the next file dialog consumes it.
    AnswerNextFileDialog(QString::fromStdString((folder / name).string()));
    Choose("mnuViewOpenBtg");
  }

  frmRenderedMesh* RenderWindow() { return window->findChild<frmRenderedMesh*>("frmRenderedMesh"); }
  QString Figures() { return RenderWindow()->findChild<QLabel*>("lblFigures")->text(); }
  QImage ShownRender() { return RenderWindow()->findChild<PictureView*>("picRender")->picture(); }

  // Each test gets its own folder for the files it writes and opens.
  ScratchFolder folder;
};

TEST_F(RenderedMeshWindowTest, OpenedFileRoundTripsAndTheWindowShowsTheCoreRender) {
  const std::string bytes = WriteMeshFile("mesh.BTG");
  Choose("mnuViewRenderedMesh");
  ASSERT_NE(RenderWindow(), nullptr);
  EXPECT_TRUE(RenderWindow()->isVisible());
  EXPECT_EQ(RenderWindow()->parentWidget(), window.get());
  // With no mesh, the window shows this text and an empty RgbImage as its render.
  EXPECT_EQ(Figures(), "No mesh in memory");
  EXPECT_EQ(ShownRender(), QImageOf(RgbImage()));

  // This time the dialog handle is kept so its title can be checked.
  auto dialog = AnswerNextFileDialog(QString::fromStdString((folder / "mesh.BTG").string()));
  Choose("mnuViewOpenBtg");
  EXPECT_EQ(dialog->title, "Open BTG");
  EXPECT_EQ(Mesh().vertexCount, 5);
  EXPECT_EQ(Mesh().faceCount, 4);
  // 12 is 3 edges for each of the 4 triangles, not the 8 distinct edges of the fan.
  EXPECT_EQ(window->preview().overlayLines().size(), 12u);

  // The window follows: the core's render of the opened mesh, and its figures.
  RgbImage render;
  // The expected picture is the core's render of a copy of the tables, so the window must match
  // RenderMesh pixel for pixel.
  RenderMesh(CopyMeshTables(), &render);
  EXPECT_EQ(ShownRender(), QImageOf(render));
  EXPECT_EQ(RenderWindow()->findChild<PictureView*>("picPicture")->picture(),
            window->previewRaster().raster());
  // The figures measure that render against the preview raster, the picture the window shows
  // beside it.
  const ErrorFigures figures = MeasureError(render, RgbImageOf(window->previewRaster().raster()));
  // File size is the byte count of the saved file, and both measures are printed with two
  // decimals, so a PSNR of 31.456 shows as 31.46.
  EXPECT_EQ(Figures(),
            QString("Vertices: 5    Polygons: 4    File size: %1 bytes    PSNR: %2 dB    "
                    "Mean error: %3")
                .arg(bytes.size())
                .arg(figures.psnr, 0, 'f', 2)
                .arg(figures.meanAbsoluteError, 0, 'f', 2));

  // The heat map switch.
  RenderWindow()->findChild<QRadioButton*>("optHeatMap")->click();
  // The heat map is built from the same render and picture, and switching back must show the plain
  // render again.
  EXPECT_EQ(ShownRender(),
            QImageOf(ErrorHeatMap(render, RgbImageOf(window->previewRaster().raster()))));
  RenderWindow()->findChild<QRadioButton*>("optRender")->click();
  EXPECT_EQ(ShownRender(), QImageOf(render));

  // Mesh Properties reports it and Save BTG As writes the same bytes again.
  auto properties = CloseNextMessageBox();
  Choose("mnumeshproperties");
  EXPECT_EQ(properties->text, "Vertices: 5\nPolygons: 4");
  AnswerNextFileDialog(QString::fromStdString((folder / "again.BTG").string()));
  Choose("mnuFileSaveAs");
  // Equal bytes show that reading the file and writing it again changes nothing.
  EXPECT_EQ(folder.Read("again.BTG"), bytes);
}

TEST_F(RenderedMeshWindowTest, GenerateAndRedrawShowTheirMesh) {
  // The helper programs are copied into the scratch folder and the window is pointed there, so
  // both commands run these copies.
  folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "terra");
  folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "waitmark.exe");
  window->SetProgramFolder(folder.path());
  Choose("mnuViewRenderedMesh");
  for (const char* command : {"generate", "redraw"}) {
    SCOPED_TRACE(command);
    if (std::string(command) == "generate") {
      Choose("mnuFileClose");
    } else {
      window->findChild<QPushButton*>("Command2")->click();
    }
    // Each command must leave at least one face; otherwise the render comparison would only check
    // an empty mesh.
    ASSERT_GT(Mesh().faceCount, 0);
    RgbImage render;
    RenderMesh(CopyMeshTables(), &render);
    EXPECT_EQ(ShownRender(), QImageOf(render));
    // Only the start of the figures is compared: 1000 vertices and the face count from the tables,
    // while the rest depends on the picture.
    EXPECT_TRUE(
        Figures().startsWith(QString("Vertices: 1000    Polygons: %1    ").arg(Mesh().faceCount)))
        << Figures().toStdString();
  }
}

TEST_F(RenderedMeshWindowTest, ANewPictureIsMeasuredAgainst) {
  WriteMeshFile("mesh.BTG");
  OpenBtg("mesh.BTG");
  Choose("mnuViewRenderedMesh");
  // The figures with the first picture are kept to show that they change.
  const QString before = Figures();

  // A flat grey 640 x 480 picture, saved and then loaded through mnuFileOpen, replaces the
  // preview.
  QImage grey(640, 480, QImage::Format_RGB32);
  grey.fill(qRgb(90, 90, 90));
  ASSERT_TRUE(grey.save(QString::fromStdString((folder / "grey.png").string())));
  AnswerNextFileDialog(QString::fromStdString((folder / "grey.png").string()));
  Choose("mnuFileOpen");
  EXPECT_EQ(RenderWindow()->findChild<PictureView*>("picPicture")->picture(),
            window->previewRaster().raster());
  RgbImage render;
  RenderMesh(CopyMeshTables(), &render);
  // Only the PSNR worked out against the grey picture is looked for in the new figures.
  const ErrorFigures figures = MeasureError(render, RgbImageOf(grey));
  EXPECT_NE(Figures(), before);
  EXPECT_TRUE(Figures().contains(QString("PSNR: %1 dB").arg(figures.psnr, 0, 'f', 2)))
      << Figures().toStdString();
}

TEST_F(RenderedMeshWindowTest, DamagedFileIsRefusedWithTheReadersMessageAndTheMeshStays) {
  std::string bytes = WriteMeshFile("mesh.BTG");
  OpenBtg("mesh.BTG");
  // This copy, taken after the good file was opened, is what the refused open must leave in place.
  const PlainMesh before = CopyMeshTables();
  Choose("mnuViewRenderedMesh");
  const QString figuresBefore = Figures();

  bytes[88 + 5 * 40 + 3 * 16] = 9;  // the last polygon's corner 0 names vertex 9 of 5
  folder.Write("damaged.BTG", bytes);
  auto message = CloseNextMessageBox();
  OpenBtg("damaged.BTG");
  EXPECT_EQ(message->title, "Open BTG Error ");
  // The text has a space at each end and the path before the reader's words; in them, polygons
  // count from 1 while corners and vertices count from 0.
  EXPECT_EQ(message->text.toStdString(),
            " " + (folder / "damaged.BTG").string() +
                ": polygon 4 of 4: corner 0 names vertex 9, but the file's vertices "
                "are numbered 0..4 ");
  // Neither the tables nor the window's figures may change after a refused file.
  EXPECT_EQ(CopyMeshTables(), before);
  EXPECT_EQ(Figures(), figuresBefore);
}

TEST_F(RenderedMeshWindowTest, NotesOfAFileMadeElsewhereAreShownUntilTheMeshIsReplaced) {
  std::string bytes = WriteMeshFile("mesh.BTG");
  bytes[16] = 100;  // header word 16: 100 where Skyloom writes 200
  folder.Write("foreign.BTG", bytes);
  OpenBtg("foreign.BTG");
  Choose("mnuViewRenderedMesh");
  // The note is kept on the main window, and the label shows it after a lead-in with a closing
  // full stop.
  EXPECT_EQ(window->meshNotes(),
            std::vector<std::string>{"header offset 16 holds 100 where Skyloom writes 200"});
  EXPECT_EQ(
      RenderWindow()->findChild<QLabel*>("lblNotes")->text(),
      "Read from a file made elsewhere: header offset 16 holds 100 where Skyloom writes 200.");

  // Opening a file Skyloom wrote replaces the mesh and clears the note in both places.
  OpenBtg("mesh.BTG");
  EXPECT_TRUE(window->meshNotes().empty());
  EXPECT_EQ(RenderWindow()->findChild<QLabel*>("lblNotes")->text(), "");
}

}  // namespace
}  // namespace skyloom
