// The window's mesh commands with the real terra and waitmark.exe in a scratch program folder:
// Generate BTG, the overlay, BTG Mesh Properties, Save BTG As and Redraw Mesh, and what happens
// to commands chosen while the mesher runs.
#include <QAction>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "mesh/grid.h"
#include "mesh/mesh_tables.h"
#include "tests/app/app_test_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::AnswerNextFileDialog;
using testing::CloseNextMessageBox;
using testing::MainWindowTest;
using testing::ScratchFolder;

constexpr QRgb kOverlayColour = 0xFFC8C8C8;

class MeshCommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ClearMesh();
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "terra");
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "waitmark.exe");
    window->SetProgramFolder(folder.path());
    window->show();
  }

  void Choose(const char* item) { window->findChild<QAction*>(item)->trigger(); }
  void Redraw() { window->findChild<QPushButton*>("Command2")->click(); }

  // Chooses a command and returns the message box it showed.
  std::shared_ptr<testing::SeenMessage> MessageOf(const std::function<void()>& command) {
    auto message = CloseNextMessageBox();
    command();
    return message;
  }

  // A mesher that only sleeps, so that the wait lasts.
  void UseSlowMesher(const char* seconds) {
    folder.Write("terra", std::string("#!/bin/sh\nsleep ") + seconds + "\n");
    std::filesystem::permissions(folder / "terra", std::filesystem::perms::owner_all);
  }

  void LoadPicture(const QImage& picture, const char* name) {
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / name).string())));
    AnswerNextFileDialog(QString::fromStdString((folder / name).string()));
    Choose("mnuFileOpen");
  }

  // Pixels of the overlay colour inside the preview, as the window shows it now.
  int OverlayPixels() {
    const QImage shown = window->preview().grab().toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) count += shown.pixel(x, y) == kOverlayColour;
    return count;
  }

  void ExpectTheThreeNoMeshMessages() {
    auto redraw = MessageOf([&] { Redraw(); });
    EXPECT_EQ(redraw->text, " No Mesh to draw ");
    EXPECT_EQ(redraw->title, "Redraw Error ");
    auto properties = MessageOf([&] { Choose("mnumeshproperties"); });
    EXPECT_EQ(properties->text, " No Mesh in memory ");
    EXPECT_EQ(properties->title, "Mesh Properties Error ");
    auto dialog = AnswerNextFileDialog("never.BTG");
    auto save = MessageOf([&] { Choose("mnuFileSaveAs"); });
    EXPECT_EQ(save->text, " No Mesh to save ");
    EXPECT_EQ(save->title, "Save Error ");
    EXPECT_FALSE(dialog->seen);
  }

  ScratchFolder folder;
};

TEST_F(MeshCommandsTest, WithoutAMeshTheThreeCommandsSaySo) { ExpectTheThreeNoMeshMessages(); }

TEST_F(MeshCommandsTest, GenerateDrawsTheMeshThatPropertiesReportAndSaveWrites) {
  const int pixelsBefore = OverlayPixels();
  Choose("mnuFileClose");

  const MeshTables& mesh = Mesh();
  EXPECT_EQ(mesh.vertexCount, 1000);
  ASSERT_GT(mesh.faceCount, 500);
  EXPECT_EQ(window->progressBar1().value(), 641);
  EXPECT_EQ(window->progressBar2().value(), 479);
  EXPECT_EQ(folder.Read("wait.tmp"), "1");
  EXPECT_EQ(window->preview().overlayLines().size(), 3u * mesh.faceCount);
  EXPECT_GT(OverlayPixels(), pixelsBefore + 1000);
  // Only vertices of the built-in picture's black margins may be black, and no face is all black.
  for (int f = 1; f <= mesh.faceCount; ++f) {
    int lit = 0;
    for (int corner = 0; corner < 3; ++corner) {
      const std::int32_t* v = mesh.VertexTable[mesh.FaceTable[f][corner]];
      lit += v[kChannelRed] + v[kChannelGreen] + v[kChannelBlue] > 0;
    }
    ASSERT_GT(lit, 0) << "face " << f;
  }

  const int vertices = mesh.vertexCount, faces = mesh.faceCount;
  auto properties = MessageOf([&] { Choose("mnumeshproperties"); });
  EXPECT_EQ(properties->title, "Mesh Properties ");
  EXPECT_EQ(properties->text, QString("Vertices: %1\nPolygons: %2").arg(vertices).arg(faces));

  for (const char* name : {"first", "second.BTG"}) {
    auto dialog = AnswerNextFileDialog(QString::fromStdString((folder / name).string()));
    Choose("mnuFileSaveAs");
    EXPECT_EQ(dialog->title, "Save");
    EXPECT_EQ(dialog->mode, QFileDialog::AcceptSave);
  }
  const std::string saved = folder.Read("first");  // no extension added
  EXPECT_EQ(saved.size(), 140u + 40u * vertices + 16u * faces);
  EXPECT_EQ(saved, folder.Read("second.BTG"));
  EXPECT_EQ(mesh.vertexCount, vertices);
  EXPECT_EQ(mesh.faceCount, faces);
}

TEST_F(MeshCommandsTest, LoadImageKeepsTheMeshAndRedrawColoursItFromTheNewPicture) {
  Choose("mnuFileClose");
  const int vertices = Mesh().vertexCount, faces = Mesh().faceCount;
  ASSERT_GT(faces, 0);

  QImage black(640, 480, QImage::Format_RGB32);
  black.fill(Qt::black);
  LoadPicture(black, "black.png");
  EXPECT_TRUE(window->preview().overlayLines().empty());
  EXPECT_EQ(Mesh().vertexCount, vertices);
  EXPECT_EQ(Mesh().faceCount, faces);

  Redraw();  // every face is black now: no mesh, and nothing said
  EXPECT_EQ(Mesh().faceCount, 0);
  EXPECT_EQ(Mesh().vertexCount, vertices);
  EXPECT_TRUE(window->preview().overlayLines().empty());
  ExpectTheThreeNoMeshMessages();
}

TEST_F(MeshCommandsTest, FailuresOfTheExportAndOfTheMeshFileAreShownAndLeaveNoMesh) {
  // temp.pgm cannot be created: the mesher never starts.
  std::filesystem::create_directory(folder / "temp.pgm");
  auto exportFailure = MessageOf([&] { Choose("mnuFileClose"); });
  EXPECT_EQ(exportFailure->title, "Generate Error ");
  EXPECT_TRUE(exportFailure->text.contains("temp.pgm")) << exportFailure->text.toStdString();
  EXPECT_FALSE(folder.Exists("temp.bat"));
  std::filesystem::remove(folder / "temp.pgm");

  // A mesher that writes nothing leaves a malformed temp.obj from elsewhere to be read.
  UseSlowMesher("0");
  folder.Write("temp.obj", "v 1 1\nv 2 2\nf 1 2 3\n");
  auto readFailure = MessageOf([&] { Choose("mnuFileClose"); });
  EXPECT_EQ(readFailure->title, "Generate Error ");
  EXPECT_TRUE(readFailure->text.contains("corner 2 names vertex 3"))
      << readFailure->text.toStdString();
  EXPECT_EQ(Mesh().faceCount, 0);
  EXPECT_EQ(Mesh().vertexCount, 0);
}

TEST_F(MeshCommandsTest, DuringTheWaitOnlyTheCommandsThatCannotDisturbItRun) {
  UseSlowMesher("1");
  bool checked = false;
  QTimer::singleShot(300, window.get(), [&] {
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    auto dialog = AnswerNextFileDialog("");
    Choose("mnuFileOpen");  // Load Image does nothing
    Redraw();               // nor does Redraw Mesh (no message either)
    Choose("mnuFileClose"); // nor a second Generate BTG
    EXPECT_FALSE(dialog->seen);
    auto properties = MessageOf([&] { Choose("mnumeshproperties"); });
    EXPECT_EQ(properties->text, " No Mesh in memory ");
    checked = true;
  });
  Choose("mnuFileClose");
  EXPECT_TRUE(checked);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(folder.Read("wait.tmp"), "1");
}

TEST_F(MeshCommandsTest, ClosingTheWindowAbandonsTheWaitAndStoresThePlacement) {
  UseSlowMesher("3");
  QTimer::singleShot(300, window.get(), [&] { window->close(); });
  Choose("mnuFileClose");
  EXPECT_TRUE(window->closing());
  EXPECT_EQ(folder.Read("wait.tmp"), "0");  // returned before the mesher ended
  EXPECT_TRUE(testing::TestSettings().contains("Settings/MainWidth"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace skyloom
