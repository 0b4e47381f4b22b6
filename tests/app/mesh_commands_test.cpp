// The window's mesh commands with the real terra and waitmark.exe in a scratch program folder:
// Generate BTG, the overlay, BTG Mesh Properties, Save BTG As and Redraw Mesh, what happens to
// commands chosen while the mesher runs, cancelling the wait, and failed mesher runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLine>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "mesh/grid.h"
#include "mesh/mesh_tables.h"
#include "platform/command_file.h"
#include "tests/app/app_test_support.h"
#include "tests/support/process_state.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::AnswerNextFileDialog;
using testing::CloseNextMessageBox;
using testing::MainWindowTest;
using testing::ProcessEnds;
using testing::ScratchFolder;

constexpr QRgb kOverlayColour = 0xFFC8C8C8;

class MeshCommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ClearMesh();
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "terra");
    folder.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "waitmark.exe");
    window->SetWorkFolder(folder.path());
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

  // A stand-in mesher: a shell script body.
  void UseMesher(const std::string& body) {
    folder.Write("terra", "#!/bin/sh\n" + body);
    std::filesystem::permissions(folder / "terra", std::filesystem::perms::owner_all);
  }

  // A mesher that sleeps, so that the wait lasts, then writes a mesh of one lit triangle.
  void UseSlowMesher(const char* seconds) {
    UseMesher(std::string("sleep ") + seconds + "\nprintf 'v 100 100 0\\nv 300 100 0\\n" +
              "v 100 300 0\\nf 1 2 3\\n' > temp.obj\n");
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

  // A mesh in memory that no run here makes: one triangle of lit corners, its overlay shown.
  void MakeOneTriangleMesh() {
    ClearMesh();
    for (int i = 0; i < 3; ++i) AddVertex(100 + 50 * i, 100 + 20 * i);
    AddTriangle(1, 2, 3);
    window->preview().Refresh();
    window->preview().AddOverlayLines(kOneTriangleOverlay);
  }
  // The mesh, and its overlay shown once (drawn again where the run's repaint wiped it).
  void ExpectTheOneTriangleMesh() {
    EXPECT_EQ(Mesh().vertexCount, 3);
    EXPECT_EQ(Mesh().faceCount, 1);
    EXPECT_EQ(Mesh().VertexTable[3][kChannelX], 200);
    EXPECT_EQ(window->preview().overlayLines(), kOneTriangleOverlay);
    EXPECT_GT(OverlayPixels(), 50);
  }
  const std::vector<QLine> kOneTriangleOverlay = {
      QLine(1120, 1480, 1620, 1680), QLine(1620, 1680, 2120, 1880), QLine(1120, 1480, 2120, 1880)};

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

TEST_F(MeshCommandsTest, BestQualityIsKeptAndMeshesTheColourMap) {
  QAction* best = window->findChild<QAction*>("mnuViewBestQuality");
  ASSERT_NE(best, nullptr);
  EXPECT_TRUE(best->isCheckable());
  EXPECT_FALSE(best->isChecked());

  best->trigger();
  EXPECT_TRUE(best->isChecked());
  testing::TestSettings().sync();
  EXPECT_EQ(testing::TestSettings().value("Settings/Quality").toString(), "Best");
  Choose("mnuFileClose");
  EXPECT_EQ(folder.Read("temp.bat"), "terra -p 1000 -o temp.obj obj temp.ppm  \r\nwaitmark.exe");
  EXPECT_EQ(folder.Read("temp.ppm").size(), 15u + 3u * 640 * 480);
  EXPECT_EQ(Mesh().vertexCount, 1000);
  EXPECT_GT(Mesh().faceCount, 500);
  EXPECT_EQ(window->preview().overlayLines().size(), 3u * Mesh().faceCount);

  // A window loaded later shows the kept choice; turned off, the standard command file returns.
  frmMain later;
  later.Load();
  EXPECT_TRUE(later.findChild<QAction*>("mnuViewBestQuality")->isChecked());
  best->trigger();
  Choose("mnuFileClose");
  EXPECT_EQ(folder.Read("temp.bat"), "terra -p 1000 -o temp.obj obj temp.pgm  \r\nwaitmark.exe");
  testing::TestSettings().sync();
  EXPECT_EQ(testing::TestSettings().value("Settings/Quality").toString(), "Standard");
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

  // A mesher that writes a malformed temp.obj.
  UseMesher("printf 'v 1 1\\nv 2 2\\nf 1 2 3\\n' > temp.obj\n");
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
    Choose("mnuFileOpen");   // Load Image does nothing
    Redraw();                // nor does Redraw Mesh (no message either)
    Choose("mnuFileClose");  // nor a second Generate BTG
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
  // The command file still holds the folder, so no newer run can be ended by its late flag.
  EXPECT_EQ(SystemProcesses().TryLock(folder.path()).lock, nullptr);
  EXPECT_TRUE(testing::TestSettings().contains("Settings/MainWidth"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MeshCommandsTest, CancelOrEscapeStopsTheMesherAndKeepsTheMeshAndItsOverlay) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    MakeOneTriangleMesh();
    UseMesher("echo $$ > terra.pid\nsleep 60\n");
    auto message = CloseNextMessageBox();
    std::filesystem::remove(folder / "terra.pid");
    bool offered = false;
    // Once the mesher runs (it has written its id), the button is pressed.
    QTimer watch;
    watch.start(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* cancel = window->findChild<QPushButton*>("cmdCancel");
      if (cancel == nullptr || folder.Read("terra.pid").empty()) return;
      watch.stop();
      offered = cancel->isVisible() && cancel->text() == "Cancel";
      // Over both progress bars.
      EXPECT_TRUE(cancel->geometry().contains(window->progressBar1().geometry()));
      EXPECT_TRUE(cancel->geometry().contains(window->progressBar2().geometry()));
      if (escape) {
        QTest::keyClick(window.get(), Qt::Key_Escape);
      } else {
        cancel->click();
      }
    });
    const auto start = std::chrono::steady_clock::now();
    Choose("mnuFileClose");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(offered);
    EXPECT_FALSE(message->seen);
    EXPECT_EQ(window->findChild<QPushButton*>("cmdCancel"), nullptr);
    ExpectTheOneTriangleMesh();
    EXPECT_TRUE(ProcessEnds(std::stoi(folder.Read("terra.pid")))) << "the mesher still runs";
    EXPECT_NE(SystemProcesses().TryLock(folder.path()).lock, nullptr);
  }
}

TEST_F(MeshCommandsTest, AFailedMesherRunOrABusyFolderIsShownAndKeepsTheMeshAndItsOverlay) {
  const struct {
    const char* name;
    const char* mesher;  // a stand-in mesher's script; nullptr: none in the folder
    bool holdFolder;
    const char* said;
  } cases[] = {
      {"no mesher", nullptr, false, "The mesher terra was found neither in "},
      {"mesher killed", "printf 'v 1 2 3\\n' > temp.obj.tmp42\nkill -KILL $$\n", false,
       "The mesher terra was killed by signal 9 before it finished, so no mesh was made."},
      {"folder busy", "", true, "is in use by another run of Skyloom or skyloom-batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeOneTriangleMesh();
    std::filesystem::remove(folder / "terra");
    if (c.mesher != nullptr) UseMesher(c.mesher);
    folder.Write("temp.obj", "v 1 1 1\nan earlier run's mesh");
    std::unique_ptr<FolderLock> otherRun;
    if (c.holdFolder) otherRun = SystemProcesses().TryLock(folder.path()).lock;
    auto message = MessageOf([&] { Choose("mnuFileClose"); });
    EXPECT_EQ(message->title, "Generate Error ");
    EXPECT_TRUE(message->text.contains(c.said)) << message->text.toStdString();
    ExpectTheOneTriangleMesh();
    EXPECT_EQ(folder.Read("temp.obj"), "v 1 1 1\nan earlier run's mesh");
    EXPECT_FALSE(folder.Exists("temp.obj.tmp42"));
  }
}

}  // namespace
}  // namespace skyloom
