// The Help windows: modal over the main window, their contents, and their keys.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "app/about_window.h"
#include "app/picture_view.h"
#include "app/tips_window.h"
#include "platform/twips.h"
#include "tests/app/app_test_support.h"

namespace skyloom {
namespace {

using testing::MainWindowTest;
using testing::WhenModal;

// The child of `window` named `name` whose "index" property is `index`.
template <typename T>
T* Indexed(QWidget* window, const char* name, int index) {
  // Walks every child with this object name and returns the first whose "index" property matches;
  // an absent property reads as 0, so an unindexed child with that name also answers to index 0.
  for (T* child : window->findChildren<T*>(name)) {
    if (child->property("index").toInt() == index) return child;
  }
  // No child matched; the callers dereference the result, so a wrong name or index shows up as a
  // crash in that test.
  return nullptr;
}

// True once `widget` has the keyboard focus; a new window gets it when it becomes active.
bool HasFocusSoon(QWidget* widget) {
  // Polls while processing events for up to 2000 ms, so a focus that never arrives fails the check
  // instead of hanging the run.
  return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }, 2000);
}

// Shows and activates the main window before each test, so a Help window opened from it becomes
// active and can take the focus.
class HelpWindowsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Every rectangle these tests expect is designed twips divided by 15; on another scale every
    // geometry check would fail, so the test stops here instead.
    ASSERT_EQ(TwipsPerPixel(), 15);
    window->show();
    // The window must be active before a Help window opens over it; otherwise the focus checks
    // inside the Help windows have nothing to wait for.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // Opens a Help window through its menu item and runs `inspect` on it while it is open; the
  // window must be closed by the time `inspect` returns.
  template <typename T>
  void WhileOpen(const char* item, std::function<void(T*)> inspect) {
    // Set only inside the callback, so it stays false if the menu item never opened a window of
    // type T.
    bool seen = false;
    // Registered before the trigger because the window opens during the trigger call, and the
    // inspection has to run while it is still open.
    WhenModal<T>([&](T* help) {
      seen = true;
      inspect(help);
      // Closes a window the inspection left open, so the next test does not start with it still
      // up.
      if (help->isVisible()) {
        ADD_FAILURE() << "the Help window is still open";
        help->close();
      }
    });
    window->findChild<QAction*>(item)->trigger();
    EXPECT_TRUE(seen) << item;
    // A hidden window would still be a child of the main window; none may remain, so closing has
    // to destroy it.
    EXPECT_TRUE(window->findChildren<T*>().isEmpty()) << "closed, not hidden: " << item;
  }
};

TEST_F(HelpWindowsTest, TipsWindowHoldsItsControlsAndTexts) {
  WhileOpen<frmtips>("mnuhelptips", [this](frmtips* tips) {
    EXPECT_EQ(tips->windowTitle(), "Skyloom V3 Tips");
    EXPECT_EQ(tips->parentWidget(), window.get());
    // A dialog to the window system, owned by the main window (transient for it).
    EXPECT_EQ(tips->windowType(), Qt::Dialog);
    // The window system sees it as transient for the main window, not just as a Qt child.
    EXPECT_EQ(tips->windowHandle()->transientParent(), window->windowHandle());
    for (const Qt::WindowType box :
         {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
      EXPECT_TRUE(tips->windowFlags() & box);
    }
    EXPECT_LT(tips->minimumSize().width(), tips->maximumSize().width());
    EXPECT_EQ(tips->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(tips->windowIcon().isNull());
    // 7305 / 15 = 487 and 6300 / 15 = 420.
    EXPECT_EQ(tips->size(), QSize(487, 420));  // 7305 x 6300 twips

    auto* title = tips->findChild<QLabel*>("Label1");
    EXPECT_EQ(title->text(), "BTG Mapping");
    EXPECT_EQ(title->geometry(), QRect(8, 8, 121, 33));
    const QList<QGroupBox*> frames = tips->findChildren<QGroupBox*>();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0]->title(), "Mapping Tips");
    EXPECT_EQ(frames[1]->title(), "Source Image");
    // Several labels share the name Label2; the index picks out the one inside the Mapping Tips
    // frame.
    auto* mapping = Indexed<QLabel>(tips, "Label2", 1);
    auto* source = tips->findChild<QLabel*>("Label4");
    ASSERT_NE(mapping, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(mapping->parentWidget(), frames[0]);
    EXPECT_EQ(source->parentWidget(), frames[1]);
    EXPECT_EQ(mapping->geometry(), QRect(16, 24, 321, 121));
    for (QLabel* tip : {mapping, source}) {
      EXPECT_TRUE(tip->wordWrap());
      EXPECT_EQ(tip->palette().color(QPalette::WindowText), QColor(Qt::white));
      // Every word fits inside the label's designed rectangle.
      EXPECT_LE(tip->heightForWidth(tip->width()), tip->height())
          << tip->objectName().toStdString();
    }
    EXPECT_TRUE(mapping->text().contains("sphere"));
    EXPECT_TRUE(source->text().contains("(0,0,0)"));
    // Label3 and Image1 are arrays under one name, so Poor and Good are told apart only by their
    // index.
    EXPECT_EQ(Indexed<QLabel>(tips, "Label3", 0)->text(), "Poor");
    EXPECT_EQ(Indexed<QLabel>(tips, "Label3", 1)->text(), "Good");
    auto* poor = Indexed<PictureView>(tips, "Image1", 0);
    auto* good = Indexed<PictureView>(tips, "Image1", 1);
    // The pictures keep their own sizes, while both views are 120 by 88.
    EXPECT_EQ(poor->picture().size(), QSize(320, 240));
    EXPECT_EQ(good->picture().size(), QSize(640, 480));
    EXPECT_EQ(poor->geometry(), QRect(360, 80, 120, 88));
    EXPECT_EQ(good->geometry(), QRect(360, 248, 120, 88));
    auto* close = tips->findChild<QPushButton*>("Command1");
    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(close->geometry(), QRect(360, 384, 121, 25));
    // Close takes the focus only once the window becomes active, so the check waits rather than
    // reading the focus at once.
    EXPECT_TRUE(HasFocusSoon(close));
    close->click();
  });
}

TEST_F(HelpWindowsTest, TipsIgnoreEscapeAndCloseOnEnter) {
  WhileOpen<frmtips>("mnuhelptips", [](frmtips* tips) {
    // The key goes to the window handle, so it travels the way a user's key press does, not
    // straight to one widget.
    QTest::keyClick(tips->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(tips->isVisible());
    QTest::keyClick(tips->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(tips->isVisible());
  });
}

TEST_F(HelpWindowsTest, TipsResizeMovesNothingAndReopensAfresh) {
  WhileOpen<frmtips>("mnuhelptips", [](frmtips* tips) {
    auto* close = tips->findChild<QPushButton*>("Command1");
    // Events are processed after the resize so any layout pass has run before Close's geometry is
    // read; Close stays at its designed place.
    tips->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(close->geometry(), QRect(360, 384, 121, 25));
    // Marks this window so the second opening can show whether it is a freshly built window or the
    // old one shown again.
    tips->findChild<QLabel*>("Label1")->setText("changed");
    tips->close();
  });
  WhileOpen<frmtips>("mnuhelptips", [](frmtips* tips) {
    // Neither the 900 by 700 size nor the changed text may carry over into the next opening.
    EXPECT_EQ(tips->size(), QSize(487, 420));
    EXPECT_EQ(tips->findChild<QLabel*>("Label1")->text(), "BTG Mapping");
    EXPECT_TRUE(HasFocusSoon(tips->findChild<QPushButton*>("Command1")));
    tips->close();
  });
}

TEST_F(HelpWindowsTest, AboutWindowHoldsItsControlsAndTexts) {
  WhileOpen<frmAbout>("mnuHelpAbout", [this](frmAbout* about) {
    EXPECT_EQ(about->windowTitle(), "About Skyloom V3");
    EXPECT_EQ(about->parentWidget(), window.get());
    EXPECT_EQ(about->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_TRUE(about->isModal());
    EXPECT_FALSE(about->windowIcon().isNull());
    // 6255 / 15 = 417 and 5820 / 15 = 388.
    EXPECT_EQ(about->size(), QSize(417, 388));  // 6255 x 5820 twips
    // Equal minimum and maximum sizes make the window fixed, so it cannot be resized.
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
    // Centred on the main window, allowing 2 pixels of rounding across both axes together.
    EXPECT_LE((about->geometry().center() - window->geometry().center()).manhattanLength(), 2);

    auto* icon = about->findChild<QLabel*>("picIcon");
    EXPECT_EQ(icon->geometry(), QRect(16, 16, 36, 36));
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(icon->palette().color(QPalette::Window), QColor(192, 192, 192));
    auto* name = about->findChild<QLabel*>("Label1");
    EXPECT_EQ(name->text(), "Skyloom");
    EXPECT_EQ(name->font().family(), "Arial");
    EXPECT_EQ(name->font().pointSizeF(), 24);
    EXPECT_TRUE(name->font().bold());
    EXPECT_EQ(Indexed<QLabel>(about, "Label3", 1)->text(), "Version 3");
    auto* list = about->findChild<QListWidget*>("List1");
    EXPECT_EQ(list->geometry(), QRect(16, 136, 385, 212));
    // The list holds exactly the lines AboutLines returns, one item per line.
    EXPECT_EQ(list->count(), frmAbout::AboutLines().size());
    EXPECT_EQ(list->item(0)->text(), "Skyloom v3");
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::white));
    auto* close = about->findChild<QPushButton*>("cmdOK");
    EXPECT_EQ(close->text(), "Close");
    EXPECT_TRUE(close->isDefault());
    EXPECT_EQ(close->geometry(), QRect(288, 352, 113, 25));
    EXPECT_TRUE(HasFocusSoon(close));
    close->click();
  });
}

TEST(AboutTextTest, FollowsTheOutlineInShortLines) {
  const QStringList lines = frmAbout::AboutLines();
  // Each line has at most 59 characters, so no line of the list needs wrapping.
  for (const QString& line : lines) EXPECT_LE(line.size(), 59) << line.toStdString();
  ASSERT_GE(lines.size(), 4);
  // The title comes first, followed by three blank lines.
  EXPECT_EQ(lines.mid(0, 4), QStringList({"Skyloom v3", "", "", ""}));
  const qsizetype use = lines.indexOf("USE:");
  const qsizetype credits = lines.indexOf("CREDITS:");
  // USE: must come after the four opening lines and before CREDITS:, and four blank lines must sit
  // directly above CREDITS:.
  ASSERT_GT(use, 4);
  ASSERT_GT(credits, use);
  EXPECT_EQ(lines.mid(credits - 4, 4), QStringList({"", "", "", ""}));
  // Joined with spaces so that a phrase broken across two lines is still found.
  EXPECT_TRUE(lines.join(' ').contains("greedy insertion"));
  EXPECT_TRUE(lines.join(' ').contains(".BTG"));
}

TEST_F(HelpWindowsTest, EscapeEnterAndTheCloseBoxCloseAbout) {
  // Four different ways to close; each runs in its own opening, and WhileOpen fails any of them
  // that leaves the window open.
  const std::function<void(frmAbout*)> closers[] = {
      [](frmAbout* about) { QTest::keyClick(about->windowHandle(), Qt::Key_Escape); },
      [](frmAbout* about) { QTest::keyClick(about->windowHandle(), Qt::Key_Return); },
      [](frmAbout* about) {
        // Enter presses Close even while the list has the focus.
        about->findChild<QListWidget*>("List1")->setFocus();
        // Key_Enter is the keypad key, as opposed to the Return used by the closer above.
        QTest::keyClick(about->windowHandle(), Qt::Key_Enter);
      },
      [](frmAbout* about) { about->close(); },
  };
  for (const auto& closer : closers) {
    WhileOpen<frmAbout>("mnuHelpAbout", [&](frmAbout* about) { closer(about); });
  }
}

TEST_F(HelpWindowsTest, MainWindowTakesNoInputWhileAHelpWindowIsOpen) {
  auto* box = Find<QLineEdit>("Text1");
  auto* button = Find<QPushButton>("Command2");
  QSignalSpy clicks(button, &QPushButton::clicked);
  box->setFocus();
  // Moves the cursor to the end without selecting anything, so the typed 5 is appended: "1000"
  // becomes "10005".
  box->end(false);
  // Converted to main-window coordinates because the click is sent to the main window's handle.
  const QPoint buttonCentre = button->mapTo(window.get(), button->rect().center());
  // Without a Help window both reach the main window (Redraw Mesh answers that there is no mesh).
  QTest::keyClick(window->windowHandle(), Qt::Key_5);
  // The Redraw Mesh click below opens a message box, so the closer is set up before that click.
  const auto noMesh = testing::CloseNextMessageBox();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, buttonCentre);
  ASSERT_EQ(box->text(), "10005");
  ASSERT_EQ(clicks.count(), 1);
  ASSERT_TRUE(noMesh->seen);

  const auto tryInput = [&](QWidget* help) {
    // The open Help window is the active modal widget, which is what holds back input to the main
    // window.
    EXPECT_EQ(QApplication::activeModalWidget(), help);
    QTest::keyClick(window->windowHandle(), Qt::Key_7);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, buttonCentre);
    // Closed here so that WhileOpen finds it closed when the inspection returns.
    help->close();
  };
  WhileOpen<frmtips>("mnuhelptips", [&](frmtips* tips) { tryInput(tips); });
  WhileOpen<frmAbout>("mnuHelpAbout", [&](frmAbout* about) { tryInput(about); });
  // Still "10005" and one click: neither the 7 nor the click sent while a Help window was open
  // reached the main window.
  EXPECT_EQ(box->text(), "10005");
  EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace skyloom
