// The main window: menus, control places in twips, start texts, focus, the Vertex Target box.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "platform/fonts.h"
#include "platform/twips.h"
#include "tests/app/app_test_support.h"

namespace skyloom {
namespace {

using testing::MainWindowTest;

// One menu item as read from the menu bar: the object name of its menu, its own object name and
// its caption.
struct MenuEntry {
  QString menu;
  QString name;
  QString caption;  // "-" for a separator
};

TEST_F(MainWindowTest, MenusFollowTheMenuTable) {
  const std::vector<MenuEntry> expected = {
      {"mnufile", "mnuFileOpen", "&Load Image"},
      {"mnufile", "mnufilebar1", "-"},
      {"mnufile", "mnuFileClose", "&Generate BTG"},
      {"mnufile", "mnufilebar8", "-"},
      {"mnufile", "mnumeshproperties", "BTG Mesh Properties"},
      {"mnufile", "mnuFileBar0", "-"},
      {"mnufile", "mnuFileSaveAs", "Save BTG &As"},
      {"mnufile", "mnuFileBar5", "-"},
      {"mnufile", "mnuFileExit", "E&xit"},
      {"mnuview", "mnuViewRenderedMesh", "&Rendered Mesh"},
      {"mnuview", "mnuViewVertexBudget", "&Vertex Budget Chart"},
      {"mnuview", "mnuViewGameView", "&Game View"},
      {"mnuview", "mnuViewOpenBtg", "&Open BTG\u2026"},
      {"mnuview", "mnuViewPrepare", "&Prepare Picture\u2026"},
      {"mnuview", "mnuViewBar0", "-"},
      {"mnuview", "mnuViewBestQuality", "&Best Quality"},
      {"mnuhelp", "mnuhelptips", "Tips on BTG creation"},
      {"mnuhelp", "mnufilebar6", "-"},
      {"mnuhelp", "mnuHelpAbout", "&About Skyloom"},
  };
  std::vector<MenuEntry> actual;
  QStringList menuCaptions;
  // Menus are read in menu-bar order and items in menu order, so the comparison below checks order
  // as well as content.
  for (QAction* menuAction : window->menuBar()->actions()) {
    QMenu* menu = menuAction->menu();
    ASSERT_NE(menu, nullptr);
    menuCaptions << menu->title();
    for (QAction* item : menu->actions()) {
      // Separators are recorded as "-", so they are compared by position alone.
      actual.push_back(
          {menu->objectName(), item->objectName(), item->isSeparator() ? "-" : item->text()});
      EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
      EXPECT_TRUE(item->isVisible()) << item->objectName().toStdString();
      // Only Best Quality is a choice that stays checked.
      EXPECT_EQ(item->isCheckable(), item->objectName() == "mnuViewBestQuality")
          << item->objectName().toStdString();
      // No item has a keyboard shortcut.
      EXPECT_TRUE(item->shortcut().isEmpty()) << item->objectName().toStdString();
    }
  }
  EXPECT_EQ(menuCaptions, QStringList({"&File", "&View", "&Help"}));
  // The sizes are checked first so that the index loop stays inside both vectors.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].menu, expected[i].menu) << i;
    EXPECT_EQ(actual[i].name, expected[i].name) << i;
    EXPECT_EQ(actual[i].caption, expected[i].caption) << i;
  }
}

TEST_F(MainWindowTest, ControlsSitAtTheirTwipsAndStayOnResize) {
  // Every expected rectangle assumes 15 twips per pixel.
  ASSERT_EQ(TwipsPerPixel(), 15);
  // Designed twips / 15, rounded: e.g. Image1 at 120, 480, 6400 x 4800.
  const struct {
    const char* name;
    QRect pixels;
  } expected[] = {
      {"Text2", {8, 8, 425, 19}},
      {"Image1", {8, 32, 427, 320}},
      {"ProgressBar1", {144, 360, 153, 17}},
      {"ProgressBar2", {144, 376, 153, 17}},
      {"Command2", {304, 360, 129, 33}},
      {"Text3", {8, 368, 89, 19}},
      {"Text1", {96, 368, 41, 19}},
  };
  window->show();
  // The starting size, a larger one and a smaller one; the controls keep their rectangles in all
  // three, even when the smaller window cuts them off.
  for (const QSize size : {QSize(433, 433), QSize(900, 700), QSize(200, 150)}) {
    window->resize(size);
    // Events are processed so that any resize handling has run before the geometries are read.
    QCoreApplication::processEvents();
    for (const auto& control : expected) {
      auto* widget = Find<QWidget>(control.name);
      ASSERT_NE(widget, nullptr) << control.name;
      // Positions are relative to the central widget, which is the client area below the menu bar.
      EXPECT_EQ(widget->parentWidget(), window->centralWidget()) << control.name;
      EXPECT_EQ(widget->geometry(), control.pixels) << control.name << " at " << size.width();
    }
  }
  // The client area starts below the menu bar.
  EXPECT_EQ(window->centralWidget()->geometry().top(), window->menuBar()->geometry().bottom() + 1);
}

TEST_F(MainWindowTest, ControlsStartWithTheirTextsFontsAndRanges) {
  EXPECT_EQ(window->windowTitle(), "Skyloom V3");
  EXPECT_FALSE(window->windowIcon().isNull());
  EXPECT_EQ(Find<QLineEdit>("Text2")->text(), "Image: Default");
  EXPECT_EQ(Find<QLineEdit>("Text1")->text(), "1000");
  auto* caption = Find<QLineEdit>("Text3");
  EXPECT_EQ(caption->text(), "Vertex Target");
  EXPECT_TRUE(caption->isReadOnly());
  EXPECT_EQ(caption->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(Find<QPushButton>("Command2")->text(), "Redraw Mesh");
  // Each bar starts at 0 with a range of 0 to its maximum.
  for (const auto& [name, maximum] :
       {std::pair{"ProgressBar1", 641}, std::pair{"ProgressBar2", 481}}) {
    auto* bar = Find<QProgressBar>(name);
    EXPECT_EQ(bar->minimum(), 0) << name;
    EXPECT_EQ(bar->maximum(), maximum) << name;
    EXPECT_EQ(bar->value(), 0) << name;
    EXPECT_EQ(bar->orientation(), Qt::Horizontal) << name;
  }
  const struct {
    const char* name;
    const char* face;
    double points;
    bool bold;
  } fonts[] = {
      {"Text2", "Trebuchet MS", 8.25, false},
      {"Text3", "Trebuchet MS", 8.25, true},
      {"Text1", "MS Sans Serif", 8.25, false},
      {"Command2", "Trebuchet MS", 9.75, true},
  };
  for (const auto& f : fonts) {
    const QFont font = Find<QWidget>(f.name)->font();
    EXPECT_EQ(font.family(), f.face) << f.name;
    EXPECT_DOUBLE_EQ(font.pointSizeF(), f.points) << f.name;
    EXPECT_EQ(font.bold(), f.bold) << f.name;
  }
  // The preview shows the built-in picture, and the colours come from it.
  EXPECT_EQ(window->preview().picture().size(), QSize(640, 480));
  // The colour raster is the built-in picture converted to RGB32.
  EXPECT_EQ(window->previewRaster().raster(),
            window->preview().picture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(MainWindowTest, FocusStartsInText2AndTabsInTheDesignedOrder) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The list ends with Text2 again, so the last Tab must wrap from Text3 back to the first
  // control.
  const QStringList order = {"Text2", "Text1", "Command2", "Text3", "Text2"};
  for (const QString& name : order) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
    // Tab goes to whichever widget holds the focus, so each step moves on from where the last one
    // landed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

TEST_F(MainWindowTest, EveryChangeOfTheVertexTargetBoxSetsVertexTarget) {
  auto* box = Find<QLineEdit>("Text1");
  EXPECT_EQ(window->vertexTarget(), 1000);
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Delete);
  // Every edit updates the target; an empty box reads as 0.
  EXPECT_EQ(window->vertexTarget(), 0);
  QTest::keyClicks(box, "2.5e");
  // "2.5e" has an unfinished exponent, so only 2.5 counts; adding the 3 makes "2.5e3", which is
  // 2500.
  EXPECT_EQ(window->vertexTarget(), 2.5);
  QTest::keyClick(box, '3');
  EXPECT_EQ(window->vertexTarget(), 2500);
  QTest::keyClick(box, Qt::Key_Home);
  // The minus goes in at the start of "2.5e3", which gives -2500.
  QTest::keyClick(box, '-');
  EXPECT_EQ(window->vertexTarget(), -2500);
  // The &H prefix reads the rest as hexadecimal: 0x400 = 1024.
  box->setText("&H400");  // as a paste does
  EXPECT_EQ(window->vertexTarget(), 1024);
  // The space inside "1 500" is passed over, which gives 1500.
  box->setText("1 500");
  EXPECT_EQ(window->vertexTarget(), 1500);
}

}  // namespace
}  // namespace skyloom
