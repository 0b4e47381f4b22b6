// Start-up and the kept placement: splash, OK, first start, store and restore, Exit.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/splash_window.h"
#include "platform/twips.h"
#include "tests/app/app_test_support.h"

namespace skyloom {
namespace {

using testing::ClearSettings;
using testing::MainWindowTest;
using testing::TestSettings;

// Syncs first, so values the window has written are read back from the store.
QString Stored(const char* key) {
  TestSettings().sync();
  return TestSettings().value(QString("Settings/") + key).toString();
}

// Syncs after writing, so a window created next reads the value.
void Store(const char* key, const QString& value) {
  TestSettings().setValue(QString("Settings/") + key, value);
  TestSettings().sync();
}

// Searches the top-level widgets because the main window that OK creates is held by no variable
// here; it returns null when none exists.
frmMain* FindMainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<frmMain*>(widget)) return main;
  }
  return nullptr;
}

// Delivers the pending deferred-delete events so that closed windows are destroyed and the
// QPointer checks see null.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(StartUpTest, SplashIsACaptionlessCentredTitlePictureWithOk) {
  // The pixel sizes below assume 15 twips per pixel, e.g. 4500 twips / 15 = 300 pixels.
  ASSERT_EQ(TwipsPerPixel(), 15);
  QPointer<frmSplash> splash = new frmSplash;
  splash->show();
  EXPECT_EQ(splash->windowType(), Qt::SplashScreen);
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash->windowTitle().isEmpty());
  EXPECT_EQ(splash->size(), QSize(300, 200));  // 4500 x 3000 twips
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // The two centres may differ by at most one pixel, summed over both axes.
  EXPECT_LE((splash->geometry().center() - screenCentre).manhattanLength(), 1);
  auto* title = splash->findChild<QWidget*>("Image1");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->geometry(), QRect(0, 0, 300, 200));
  auto* ok = splash->findChild<QPushButton*>("Command1");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(ok->geometry(), QRect(240, 168, 49, 25));  // 3600, 2520, 735 x 375 twips
  // Showing the splash alone creates no main window.
  EXPECT_EQ(FindMainWindow(), nullptr);
  splash->close();
  DeleteClosedWindows();
  EXPECT_TRUE(splash.isNull());
}

TEST(StartUpTest, OkLoadsTheMainWindowClosesTheSplashAndShowsIt) {
  // Closing the splash and then the main window must not end the event loop of the test program.
  QApplication::setQuitOnLastWindowClosed(false);
  ClearSettings();
  // 1500 and 3000 twips are 100 and 200 pixels, the top-left corner checked below.
  Store("MainLeft", "1500");
  Store("MainTop", "3000");
  QPointer<frmSplash> splash = new frmSplash;
  splash->show();
  QTest::mouseClick(splash->findChild<QPushButton*>("Command1"), Qt::LeftButton);
  DeleteClosedWindows();

  EXPECT_TRUE(splash.isNull());
  QPointer<frmMain> main = FindMainWindow();
  ASSERT_FALSE(main.isNull());
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->windowTitle(), "Skyloom V3");
  EXPECT_EQ(main->frameGeometry().topLeft(), QPoint(100, 200));
  EXPECT_EQ(main->vertexTarget(), 1000);
  main->close();
  DeleteClosedWindows();
  EXPECT_TRUE(main.isNull());
  ClearSettings();
}

TEST_F(MainWindowTest, FirstStartUsesTheDefaultOuterFrame) {
  ASSERT_EQ(TwipsPerPixel(), 15);
  window->show();
  // 1000, 1000, 6500 x 6500 twips; no window manager frames the window here.
  EXPECT_EQ(window->frameGeometry(), QRect(67, 67, 433, 433));
  EXPECT_EQ(window->windowState(), Qt::WindowNoState);
}

TEST_F(MainWindowTest, UnreadableValuesCountAsAbsent) {
  // Left and top cannot be read, so they fall back to 1000 twips (67 pixels). The width of 9000
  // twips gives 600 pixels, and the absent height keeps 6500 twips, which rounds to 433.
  Store("MainLeft", "far left");
  Store("MainTop", "");
  Store("MainWidth", "9000");
  window = std::make_unique<frmMain>();
  window->Load();
  window->show();
  EXPECT_EQ(window->frameGeometry(), QRect(67, 67, 600, 433));
}

TEST_F(MainWindowTest, ClosingStoresTheOuterFrameAndTheNextStartRestoresIt) {
  window->show();
  window->move(200, 150);
  window->resize(500, 400);
  QCoreApplication::processEvents();
  const QRect frame = window->frameGeometry();
  ASSERT_EQ(frame.topLeft(), QPoint(200, 150));
  window->close();
  // 200 and 150 pixels times 15 give 3000 and 2250 twips.
  EXPECT_EQ(Stored("MainLeft"), "3000");
  EXPECT_EQ(Stored("MainTop"), "2250");
  EXPECT_EQ(Stored("MainWidth"), QString::number(frame.width() * 15));
  EXPECT_EQ(Stored("MainHeight"), QString::number(frame.height() * 15));

  window = std::make_unique<frmMain>();
  window->Load();
  window->show();
  EXPECT_EQ(window->frameGeometry(), frame);
}

TEST_F(MainWindowTest, ExitClosesLikeTheCloseBox) {
  window->show();
  window->move(90, 60);
  QCoreApplication::processEvents();
  window->findChild<QAction*>("mnuFileExit")->trigger();
  EXPECT_FALSE(window->isVisible());
  // 90 and 60 pixels times 15 give 1350 and 900.
  EXPECT_EQ(Stored("MainLeft"), "1350");
  EXPECT_EQ(Stored("MainTop"), "900");
}

TEST_F(MainWindowTest, ClosingWhileMinimizedLeavesTheStoreAsItWas) {
  // Whole pixels times 15 never give a fraction, so a surviving "1234.5" shows that close wrote
  // nothing.
  for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"}) Store(key, "1234.5");
  window->show();
  window->showMinimized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window->isMinimized());
  window->close();
  for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"}) {
    EXPECT_EQ(Stored(key), "1234.5") << key;
  }
}

TEST_F(MainWindowTest, MaximizedBoundsAreStoredAndComeBackAsANormalWindow) {
  window->show();
  window->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window->isMaximized());
  const QRect maximized = window->frameGeometry();
  ASSERT_NE(maximized, QRect(67, 67, 433, 433));
  window->close();
  // The width is compared as a number, so the stored text's format does not matter.
  EXPECT_EQ(Stored("MainWidth").toDouble(), maximized.width() * 15.0);

  window = std::make_unique<frmMain>();
  window->Load();
  window->show();
  // The window comes back in the normal state, but with the maximized bounds.
  EXPECT_EQ(window->windowState(), Qt::WindowNoState);
  EXPECT_EQ(window->frameGeometry(), maximized);
}

TEST_F(MainWindowTest, ClosingClosesTheOtherWindowsLastOpenedFirst) {
  window->show();
  QStringList closed;
  // Records each watched widget's name as its close event arrives, and lets the event through.
  struct CloseRecorder : QObject {
    QStringList* closed;
    explicit CloseRecorder(QStringList* list) : closed(list) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Close) *closed << watched->objectName();
      return false;
    }
  } recorder(&closed);
  QWidget first;
  QWidget second;
  first.setObjectName("first");
  second.setObjectName("second");
  for (QWidget* other : {&first, &second}) {
    other->installEventFilter(&recorder);
    other->show();
  }
  window->installEventFilter(&recorder);
  window->setObjectName("frmMain");
  window->close();
  // The main window closes first, then the others, the one shown last first.
  EXPECT_EQ(closed, QStringList({"frmMain", "second", "first"}));
  EXPECT_FALSE(first.isVisible());
  EXPECT_FALSE(second.isVisible());
  // The main window still stores its placement when other windows are open.
  EXPECT_FALSE(Stored("MainLeft").isEmpty());
}

}  // namespace
}  // namespace skyloom
