// Save BTG As through the window when the file cannot be written: the box the user reads.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "mesh/mesh_tables.h"
#include "tests/app/app_test_support.h"
#include "tests/support/file_limits.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::MainWindowTest;
using testing::ScratchFolder;

// New names only: the dialog itself asks before it lets an existing file be chosen.
struct UnsavableFolder {
  const char* what;
  std::function<void(const ScratchFolder&)> arrange;
  const char* reason;  // after the path; "{temporary}" stands for the save's temporary file
  // A limit on the size of any file written, in bytes; 0 for none.
  rlim_t fileSizeLimit = 0;
};

TEST_F(MainWindowTest, AFailedSaveShowsWhyInTheSaveErrorBox) {
  namespace fs = std::filesystem;
  const UnsavableFolder cases[] = {
      {"a read-only folder",
       [](const ScratchFolder& f) {
         fs::permissions(f.path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       "cannot create a temporary file in {folder} ({temporary}): Permission denied"},
      {"a file-size limit", [](const ScratchFolder&) {},
       "cannot write the temporary file {temporary}: File too large", 100},
  };
  ClearMesh();
  AddVertex(0, 0);
  AddVertex(639, 0);
  AddVertex(0, 479);
  AddTriangle(1, 2, 3);
  window->show();
  for (const UnsavableFolder& unsavable : cases) {
    SCOPED_TRACE(unsavable.what);
    ScratchFolder folder;
    folder.Write("other.BTG", "old");
    unsavable.arrange(folder);
    const QString path = QString::fromStdString((folder / "mesh.BTG").string());
    testing::AnswerNextFileDialog(path);
    const auto message = testing::CloseNextMessageBox();
    {
      testing::PermissionsObeyed obeyed;
      std::optional<testing::FileSizeLimit> limit;
      if (unsavable.fileSizeLimit != 0) limit.emplace(unsavable.fileSizeLimit);
      Find<QAction>("mnuFileSaveAs")->trigger();
    }
    ASSERT_TRUE(message->seen);
    // The message names the temporary file, whose name is random.
    const std::string folderName =
        std::regex_replace(folder.path().string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    std::string pattern = std::regex_replace(
        " Could not save the BTG file: " + path.toStdString() + ": " + unsavable.reason,
        std::regex(R"([.^$|()\[\]*+?\\])"), R"(\$&)");
    pattern = std::regex_replace(pattern, std::regex(R"(\{temporary\})"),
                                 folderName + R"(/\.skyloom-save-[0-9]+-[A-Za-z0-9]{10}\.tmp)");
    pattern = std::regex_replace(pattern, std::regex(R"(\{folder\})"), folderName);
    EXPECT_TRUE(std::regex_match(message->text.toStdString(), std::regex(pattern)))
        << message->text.toStdString();
    EXPECT_EQ(message->title, "Save Error ");
    EXPECT_TRUE(message->hasOk);
    EXPECT_FALSE(folder.Exists("mesh.BTG"));
    EXPECT_EQ(folder.Read("other.BTG"), "old");
  }
  ClearMesh();
}

}  // namespace
}  // namespace skyloom
