// View, Game View: a window owned by the main window that follows Open BTG, shows the seam and
// pole figures of the render with their hints and saves the panorama the core draws (a failed
// save says so); its view turns and zooms by mouse and keys within its limits. What it draws is
// compared with skyloom-batch in a real window (real_window_game_view_test.cpp).
#include "app/game_view_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRect>
#include <QWheelEvent>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/btg_files.h"
#include "platform/raster_image.h"
#include "sphere/panorama.h"
#include "tests/app/app_test_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::AnswerNextFileDialog;
using testing::CloseNextMessageBox;
using testing::MainWindowTest;
using testing::ScratchFolder;

class GameViewWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ClearMesh();
    window->show();
  }

  // A mesh of `rectangles` (left, top, right, bottom on the grid), each two triangles of the one
  // colour (200, 100, 50), saved as NAME.BTG; the tables are cleared afterwards. Its render is that
  // colour on every pixel the rectangles cover (their left and top sides, and the grid's last
  // column and row, included) and black elsewhere.
  //   (left, top) a ---- b
  //               |  \   |
  //               c ---- d (right, bottom)
  void WriteMeshFile(const std::string& name, std::initializer_list<QRect> rectangles) {
    for (const QRect& r : rectangles) {
      const int first = Mesh().vertexCount + 1;
      for (const QPoint& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        AddVertex(corner.x(), corner.y());
        ColorVertex(Mesh().vertexCount, 200, 100, 50);
      }
      AddTriangle(first, first + 2, first + 1);
      AddTriangle(first + 1, first + 2, first + 3);
    }
    ASSERT_TRUE(SaveBtgFile(folder / (name + ".BTG")).ok());
    ClearMesh();
  }

  void OpenBtg(const std::string& name) {
    AnswerNextFileDialog(QString::fromStdString((folder / (name + ".BTG")).string()));
    window->findChild<QAction*>("mnuViewOpenBtg")->trigger();
  }

  frmGameView* GameView() { return window->findChild<frmGameView*>("frmGameView"); }
  QString Text(const char* label) { return GameView()->findChild<QLabel*>(label)->text(); }

  ScratchFolder folder;
};

// The texts the window shows for meshes whose renders are known pixel for pixel: column 0 meets
// column 639 on the sphere (the mean and largest difference over the 480 rows and 3 channels),
// and the first and last 40 rows lie round the poles (the share of their pixels with a channel
// above 8 levels).
TEST_F(GameViewWindowTest, FollowsOpenBtgAndShowsTheSeamAndPoleFigures) {
  const std::string seamHint =
      "The left and right sides meet behind the viewer and do not match: leave both sides of the "
      "picture black (Help, Tips on BTG creation).";
  const std::string polesHint =
      "The picture reaches the poles, where the sphere pinches it: keep it in the middle of the "
      "frame (Help, Tips on BTG creation).";
  // The left half of the grid, and the right half's first 40 rows: column 639 is black below row
  // 39, where column 0 is (200, 100, 50): 440 rows of 350 levels over 480 x 3 make 106.94, the
  // largest 200. The top rows are all covered, the bottom rows' left half.
  WriteMeshFile("halves",
                {QRect(QPoint(0, 0), QPoint(320, 479)), QRect(QPoint(320, 0), QPoint(639, 40))});
  // A band across the middle: the sides match, the poles are clear.
  WriteMeshFile("band", {QRect(QPoint(0, 100), QPoint(639, 380))});
  // The whole grid: the sides match, the poles are full.
  WriteMeshFile("whole", {QRect(QPoint(0, 0), QPoint(639, 479))});

  window->findChild<QAction*>("mnuViewGameView")->trigger();
  ASSERT_NE(GameView(), nullptr);
  EXPECT_TRUE(GameView()->isVisible());
  EXPECT_EQ(GameView()->parentWidget(), window.get());
  EXPECT_EQ(GameView()->windowTitle(), "Game View");
  EXPECT_EQ(Text("lblFigures"), "No mesh in memory");
  EXPECT_EQ(Text("lblHints"), "");
  EXPECT_FALSE(GameView()->findChild<QPushButton*>("cmdSavePanorama")->isEnabled());

  const struct {
    std::string name;
    std::string figures;
    std::string hints;
  } cases[] = {
      {"halves", "Seam: 106.94 levels mean, 200 largest    Poles: 100.0% top, 50.0% bottom",
       seamHint + "\n" + polesHint},
      {"band", "Seam: 0.00 levels mean, 0 largest    Poles: 0.0% top, 0.0% bottom", ""},
      {"whole", "Seam: 0.00 levels mean, 0 largest    Poles: 100.0% top, 100.0% bottom", polesHint},
  };
  for (const auto& c : cases) {
    OpenBtg(c.name);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text("lblFigures").toStdString(), c.figures);
    EXPECT_EQ(Text("lblHints").toStdString(), c.hints);
    EXPECT_TRUE(GameView()->findChild<QPushButton*>("cmdSavePanorama")->isEnabled());
  }
}

TEST_F(GameViewWindowTest, SavePanoramaAsWritesTheCorePanoramaAndReportsAFailure) {
  WriteMeshFile("halves",
                {QRect(QPoint(0, 0), QPoint(320, 479)), QRect(QPoint(320, 0), QPoint(639, 40))});
  OpenBtg("halves");
  window->findChild<QAction*>("mnuViewGameView")->trigger();
  auto* save = GameView()->findChild<QPushButton*>("cmdSavePanorama");

  const QString path = QString::fromStdString((folder / "panorama.png").string());
  auto dialog = AnswerNextFileDialog(path);
  save->click();
  EXPECT_EQ(dialog->title, "Save Panorama As");
  const QImage saved(path);
  ASSERT_EQ(saved.size(), QSize(2048, 1024));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB888),
            QImageOf(RenderPanorama(CopyMeshTables()).value()));

  const QString nowhere = QString::fromStdString((folder / "no" / "panorama.png").string());
  AnswerNextFileDialog(nowhere);
  auto box = CloseNextMessageBox();
  save->click();
  EXPECT_EQ(box->title, "Save Error ");
  EXPECT_TRUE(box->text.startsWith(" Could not save the panorama: ")) << box->text.toStdString();
  EXPECT_FALSE(std::filesystem::exists(folder / "no"));
}

// The canvas alone, not shown (the widget tests' platform has no OpenGL; a shown window with an
// OpenGL widget needs one): the look follows the keys, the wheel and a drag, within its limits.
TEST(GameViewCanvasTest, KeysWheelAndDragTurnAndZoomWithinTheirLimits) {
  GameViewCanvas canvas(nullptr);
  canvas.resize(800, 600);
  int changes = 0;
  QObject::connect(&canvas, &GameViewCanvas::lookChanged, [&] { ++changes; });
  auto press = [&](Qt::Key key, int times) {
    for (int i = 0; i < times; ++i) {
      QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(&canvas, &event);
    }
  };
  const Look& look = canvas.look();
  EXPECT_EQ(look.fovDegrees, 90);

  press(Qt::Key_Right, 18);
  EXPECT_EQ(look.yawDegrees, 180);
  press(Qt::Key_Right, 1);
  EXPECT_EQ(look.yawDegrees, -170);  // round past the seam
  press(Qt::Key_Up, 12);
  EXPECT_EQ(look.pitchDegrees, 90);  // stops at the pole
  press(Qt::Key_Plus, 20);
  EXPECT_EQ(look.fovDegrees, 30);
  press(Qt::Key_Minus, 20);
  EXPECT_EQ(look.fovDegrees, 120);
  press(Qt::Key_Home, 1);
  EXPECT_EQ(look.yawDegrees, 0);
  EXPECT_EQ(look.pitchDegrees, 0);
  EXPECT_EQ(look.fovDegrees, 120);
  EXPECT_EQ(changes, 18 + 1 + 12 + 20 + 20 + 1);

  // Two notches of the wheel away from the user narrow the view by 10 degrees.
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&canvas, &wheel);
  EXPECT_EQ(look.fovDegrees, 110);

  // A drag to the right and down by a tenth of the view's width turns the view left and up by a
  // tenth of the field of view: the sky follows the pointer.
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &down);
  QMouseEvent move(QEvent::MouseMove, QPointF(180, 180), QPointF(180, 180), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &move);
  EXPECT_NEAR(look.yawDegrees, -11, 1e-9);
  EXPECT_NEAR(look.pitchDegrees, 11, 1e-9);
}

}  // namespace
}  // namespace skyloom
