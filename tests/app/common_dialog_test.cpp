// The shared file dialog: its filters and what it returns.
#include "app/common_dialog.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/app/app_test_support.h"

namespace skyloom {
namespace {

using CommonDialogTest = testing::ModalTest;

TEST_F(CommonDialogTest, FiltersBecomeQtNameFilters) {
  const struct {
    const char* filter;
    QStringList nameFilters;
  } cases[] = {
      {"Image Files (*.*)|*.*", {"Image Files (*.*) (*)"}},
      {"Vantor Background Files (*.BTG)|*.BTG", {"Vantor Background Files (*.BTG) (*.BTG)"}},
      {"Pictures|*.jpg;*.bmp|All|*.*", {"Pictures (*.jpg *.bmp)", "All (*)"}},
      {"", {}},
  };
  // Each label|pattern pair becomes one name filter: semicolons become spaces, *.* becomes *, and
  // the pattern follows the label in parentheses. An empty filter gives an empty list.
  for (const auto& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.nameFilters) << c.filter;
}

TEST_F(CommonDialogTest, ReturnsTheChosenNameOrEmptyOnCancel) {
  CommonDialog dialog(nullptr);
  dialog.SetTitle("Save");
  dialog.SetFilter("Vantor Background Files (*.BTG)|*.BTG");
  const QString chosen = QDir::temp().filePath("skyloom-dialog-test-no-extension");
  // The watcher is armed before ShowSave, which blocks until the dialog is answered.
  const auto seen = testing::AnswerNextFileDialog(chosen);
  // The .BTG filter adds no extension, so the name without one comes back unchanged.
  EXPECT_EQ(dialog.ShowSave(), chosen);
  EXPECT_EQ(seen->title, "Save");
  EXPECT_EQ(seen->mode, QFileDialog::AcceptSave);
  EXPECT_EQ(dialog.fileName(), chosen);

  // An empty name cancels, and fileName() no longer holds the earlier choice.
  testing::AnswerNextFileDialog(QString());
  EXPECT_EQ(dialog.ShowOpen(), QString());
  EXPECT_EQ(dialog.fileName(), QString());
}

}  // namespace
}  // namespace skyloom
