// Message boxes: OK only, no icon, text, title and details exactly as given.
#include "app/message_box.h"

#include <gtest/gtest.h>

#include "tests/app/app_test_support.h"

namespace skyloom {
namespace {

using MessageBoxTest = testing::ModalTest;

TEST_F(MessageBoxTest, ShowsTextAndTitleExactlyWithOkOnlyAndNoIcon) {
  const auto seen = testing::CloseNextMessageBox();
  ShowMessage(nullptr, " No Mesh to save ", "Save Error ");
  ASSERT_TRUE(seen->seen);
  EXPECT_EQ(seen->text, " No Mesh to save ");
  EXPECT_EQ(seen->title, "Save Error ");
  EXPECT_EQ(seen->icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen->buttonCount, 1);
  EXPECT_TRUE(seen->hasOk);
}

TEST_F(MessageBoxTest, TheBoxLeavesRoomForItsWholeTitleBesideTheCaptionButtons) {
  // A title longer than the text, which the box would otherwise be fitted to.
  const auto seen = testing::CloseNextMessageBox();
  ShowMessage(nullptr, " No Mesh in memory ", "Mesh Properties Error ");
  ASSERT_TRUE(seen->seen);
  EXPECT_GE(seen->width, seen->titleWidth + 120);
}

TEST_F(MessageBoxTest, TextAndDetailsAreNeverReadAsMarkup) {
  const auto seen = testing::CloseNextMessageBox();
  ShowMessage(nullptr, "<b>x</b> & y", "T", "/pictures/<i>a</i>.png: Unsupported image format");
  ASSERT_TRUE(seen->seen);
  EXPECT_EQ(seen->text, "<b>x</b> & y");
  EXPECT_EQ(seen->details, "/pictures/<i>a</i>.png: Unsupported image format");
  EXPECT_TRUE(seen->detailsArePlain);
}

}  // namespace
}  // namespace skyloom
