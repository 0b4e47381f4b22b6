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
#include <QWheelEvent>
#include <filesystem>

#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/btg_files.h"
#include "platform/raster_image.h"
#include "render/mesh_render.h"
#include "sphere/panorama.h"
#include "sphere/seam_poles.h"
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

  // A mesh over the whole grid, bright at its left side and near its top: the seam and the top
  // pole both show. Saved as mesh.BTG; the tables are cleared afterwards.
  void WriteMeshFile() {
    const int corners[5][2] = {{0, 0}, {639, 0}, {639, 479}, {0, 479}, {300, 200}};
    const int colours[5][3] = {{250, 250, 250}, {0, 0, 0}, {0, 0, 0}, {250, 40, 40}, {90, 90, 90}};
    for (int k = 0; k < 5; ++k) {
      AddVertex(corners[k][0], corners[k][1]);
      ColorVertex(k + 1, colours[k][0], colours[k][1], colours[k][2]);
    }
    for (int k = 1; k <= 4; ++k) AddTriangle(k, k % 4 + 1, 5);
    ASSERT_TRUE(SaveBtgFile(folder / "mesh.BTG").ok());
    ClearMesh();
  }

  frmGameView* GameView() { return window->findChild<frmGameView*>("frmGameView"); }
  QString Text(const char* label) { return GameView()->findChild<QLabel*>(label)->text(); }

  ScratchFolder folder;
};

TEST_F(GameViewWindowTest, FollowsOpenBtgAndShowsTheSeamAndPoleFigures) {
  WriteMeshFile();
  window->findChild<QAction*>("mnuViewGameView")->trigger();
  ASSERT_NE(GameView(), nullptr);
  EXPECT_TRUE(GameView()->isVisible());
  EXPECT_EQ(GameView()->parentWidget(), window.get());
  EXPECT_EQ(GameView()->windowTitle(), "Game View");
  EXPECT_EQ(Text("lblFigures"), "No mesh in memory");
  EXPECT_FALSE(GameView()->findChild<QPushButton*>("cmdSavePanorama")->isEnabled());

  AnswerNextFileDialog(QString::fromStdString((folder / "mesh.BTG").string()));
  window->findChild<QAction*>("mnuViewOpenBtg")->trigger();
  RgbImage render;
  RenderMesh(CopyMeshTables(), &render);
  const SeamFigures seam = MeasureSeam(render);
  const PoleFigures poles = MeasurePoles(render);
  EXPECT_GT(seam.meanLevels, 50);
  EXPECT_GT(poles.topPercent, 50);
  EXPECT_EQ(Text("lblFigures").toStdString(), SeamLine(seam) + "    " + PolesLine(poles));
  EXPECT_EQ(Text("lblHints").toStdString(), SeamHint(seam) + "\n" + PolesHint(poles));
  EXPECT_TRUE(GameView()->findChild<QPushButton*>("cmdSavePanorama")->isEnabled());
}

TEST_F(GameViewWindowTest, SavePanoramaAsWritesTheCorePanoramaAndReportsAFailure) {
  WriteMeshFile();
  AnswerNextFileDialog(QString::fromStdString((folder / "mesh.BTG").string()));
  window->findChild<QAction*>("mnuViewOpenBtg")->trigger();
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
