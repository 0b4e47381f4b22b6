// Process folders in a temporary folder that other users share: the clean-up takes only this
// user's own abandoned folders and follows no link, and filling a folder reports the system's
// reason when the disk is full.
#include "platform/process_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/other_user.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_file_system.h"

namespace skyloom {
namespace {

namespace fs = std::filesystem;
using testing::AsNobody;
using testing::ScratchFolder;

constexpr char kPrefix[] = "skyloom-test-folder-";

// While it lives, the system's temporary folder is `folder` (TMPDIR).
class TemporaryFolderIs {
 public:
  explicit TemporaryFolderIs(const fs::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) kept_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderIs() {
    if (kept_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", kept_.c_str(), 1);
    }
  }

 private:
  std::string kept_;
};

// The process id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A shared temporary folder (sticky, everyone may write) holding folders named as a dead
// process's would be: this user's, another user's, a link; the clean-up removes this user's only.
TEST(ProcessFolderTest, OnlyThisUsersOwnAbandonedFoldersAreRemovedAndNoLinkIsFollowed) {
  if (!testing::RunningAsRoot()) GTEST_SKIP() << "needs root to act as a second user";
  const ScratchFolder scratch;
  const fs::path shared = scratch / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const std::string dead = std::to_string(EndedProcess());
  const auto name = [&](const std::string& owner, const char* random) {
    return std::string(kPrefix) + owner + "-" + random;
  };

  // This user's: a folder with a folder and a file in it, and a link out of it that is removed,
  // not followed.
  scratch.Write("outside", "kept");
  fs::create_directories(shared / name(dead, "aaaaaa") / "sub");
  scratch.Write("shared/" + name(dead, "aaaaaa") + "/sub/file", "x");
  fs::create_symlink(scratch / "outside", shared / name(dead, "aaaaaa") / "link");
  // A running process's (this test's parent) stays.
  fs::create_directory(shared / name(std::to_string(::getppid()), "bbbbbb"));
  // Another user's folder with a file, and another user's link to a folder of this user's.
  ASSERT_TRUE(AsNobody({"sh", "-c",
                        "mkdir " + (shared / name(dead, "cccccc")).string() + " && echo theirs > " +
                            (shared / name(dead, "cccccc") / "file").string()}));
  fs::create_directory(scratch / "mine");
  scratch.Write("mine/file", "mine");
  ASSERT_TRUE(AsNobody(
      {"ln", "-s", (scratch / "mine").string(), (shared / name(dead, "dddddd")).string()}));
  // A name that is not a process folder's.
  fs::create_directory(shared / (std::string(kPrefix) + "notes"));

  {
    const TemporaryFolderIs temporary(shared);
    RemoveAbandonedFolders(kPrefix);
  }
  EXPECT_FALSE(fs::exists(shared / name(dead, "aaaaaa")));
  EXPECT_EQ(scratch.Read("outside"), "kept");
  EXPECT_TRUE(fs::is_directory(shared / name(std::to_string(::getppid()), "bbbbbb")));
  EXPECT_EQ(scratch.Read("shared/" + name(dead, "cccccc") + "/file"), "theirs\n");
  EXPECT_TRUE(fs::is_symlink(shared / name(dead, "dddddd")));
  EXPECT_EQ(scratch.Read("mine/file"), "mine");
  EXPECT_TRUE(fs::is_directory(shared / (std::string(kPrefix) + "notes")));
}

// A file put in a folder on another file system is copied, bits and bytes; on a full one the
// copy fails with the system's reason and leaves no part of itself.
TEST(ProcessFolderTest, PutFileCopiesAcrossFileSystemsAndSaysWhenTheDiskIsFull) {
  const testing::SmallFileSystem tmp(64 * 1024);
  if (!tmp.mounted()) GTEST_SKIP() << "no tmpfs for TMPDIR: " << tmp.reason();
  const ScratchFolder scratch;
  scratch.Write("small", "small program");
  fs::permissions(scratch / "small", fs::perms::owner_all | fs::perms::group_exec);
  // Larger than the whole file system.
  scratch.Write("large", std::string(256 * 1024, 'p'));

  const TemporaryFolderIs temporary(tmp.path());
  const ProcessFolder folder(kPrefix);
  ASSERT_TRUE(folder.made()) << folder.reason();
  ASSERT_TRUE(folder.PutFile(scratch / "small").ok());
  EXPECT_EQ(ScratchFolder::ReadFile(folder.path() / "small"), "small program");
  EXPECT_EQ(fs::status(folder.path() / "small").permissions(),
            fs::perms::owner_all | fs::perms::group_exec);

  const Status full = folder.PutFile(scratch / "large");
  EXPECT_EQ(full.message(), "cannot put " + (scratch / "large").string() +
                                " in the private work folder " + folder.path().string() +
                                ": No space left on device");
  EXPECT_FALSE(fs::exists(folder.path() / "large"));
}

}  // namespace
}  // namespace skyloom
