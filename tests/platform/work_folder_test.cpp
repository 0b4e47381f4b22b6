// The work folder: the program folder when it can be written, else this user's own folder,
// closed to others, with a copy of waitmark.exe and a link to terra that follow the program
// folder's; and the folders it refuses.
#include "platform/work_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/support/other_user.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// A program folder with a stand-in waitmark.exe and terra, and a cache home beside it.
class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(programs_);
    scratch_.Write("programs/waitmark.exe", "waitmark program bytes");
    scratch_.Write("programs/terra", "terra program bytes");
  }

  // UserWorkFolder, expected to succeed.
  WorkFolder MakeUserFolder() {
    const Result<WorkFolder> chosen = UserWorkFolder(programs_, cache_);
    EXPECT_TRUE(chosen.ok()) << chosen.status().message();
    return chosen.ok() ? chosen.value() : WorkFolder{};
  }

  // UserWorkFolder, expected to fail: its message.
  std::string Refusal() {
    const Result<WorkFolder> chosen = UserWorkFolder(programs_, cache_);
    EXPECT_FALSE(chosen.ok());
    return chosen.status().message();
  }

  static unsigned Mode(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
  }

  ScratchFolder scratch_;
  fs::path programs_ = scratch_ / "programs";
  fs::path cache_ = scratch_ / "home" / ".cache";
  const fs::path folder_ = cache_ / "skyloom";
};

TEST_F(WorkFolderTest, AWritableProgramFolderIsTheWorkFolderAndNothingIsMade) {
  const Result<WorkFolder> chosen = ChooseWorkFolder(programs_, cache_);
  ASSERT_TRUE(chosen.ok());
  EXPECT_EQ(chosen->path, programs_);
  EXPECT_EQ(chosen->notice, "");
  EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(WorkFolderTest, CanWriteInAnExistingFolderOnlyOfThose) {
  EXPECT_TRUE(CanWriteIn(programs_));
  EXPECT_FALSE(CanWriteIn(scratch_ / "missing"));
  EXPECT_FALSE(CanWriteIn(programs_ / "terra"));  // a file
  // Bits the superuser passes over: only an ordinary user is kept out.
  if (::geteuid() != 0) {
    fs::permissions(programs_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(CanWriteIn(programs_));
  }
}

TEST_F(WorkFolderTest, UserFolderIsMadeClosedWithACopyOfWaitmarkAndALinkToTerra) {
  const WorkFolder chosen = MakeUserFolder();
  EXPECT_TRUE(fs::equivalent(chosen.path, folder_));
  EXPECT_EQ(chosen.notice, "work files in " + folder_.string() + " (the program folder " +
                               programs_.string() + " cannot be written)");
  EXPECT_EQ(Mode(folder_), 0700u);
  // waitmark.exe writes its flag beside its resolved executable: a file, not a link.
  EXPECT_FALSE(fs::is_symlink(folder_ / "waitmark.exe"));
  EXPECT_EQ(ScratchFolder::ReadFile(folder_ / "waitmark.exe"), "waitmark program bytes");
  EXPECT_EQ(Mode(folder_ / "waitmark.exe"), 0700u);
  ASSERT_TRUE(fs::is_symlink(folder_ / "terra"));
  EXPECT_EQ(fs::read_symlink(folder_ / "terra"), programs_ / "terra");
  // Nothing else is left there.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(WorkFolderTest, UserFolderFollowsANewerProgramFolderAndKeepsItsWorkFiles) {
  MakeUserFolder();
  std::ofstream(folder_ / "temp.obj") << "v 0 0 0\n";
  // Another installed version: new programs in another folder.
  scratch_.Write("programs/waitmark.exe", "newer waitmark");
  fs::rename(programs_, scratch_ / "programs2");
  programs_ = scratch_ / "programs2";

  MakeUserFolder();
  EXPECT_EQ(ScratchFolder::ReadFile(folder_ / "waitmark.exe"), "newer waitmark");
  EXPECT_EQ(fs::read_symlink(folder_ / "terra"), programs_ / "terra");
  EXPECT_EQ(ScratchFolder::ReadFile(folder_ / "temp.obj"), "v 0 0 0\n");
}

TEST_F(WorkFolderTest, ExistingUserFolderIsClosedToOthersAndLeftoversOfEndedRunsGo) {
  fs::create_directories(folder_);
  fs::permissions(folder_, fs::perms::all);
  // A temporary copy of a process that ended before its rename; one of this running process.
  const pid_t ended = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
  }();
  const std::string abandoned = ".skyloom-save-" + std::to_string(ended) + "-AbCdE01234.tmp";
  // The first process never ends (and an ordinary user may not even signal it).
  const std::string running = ".skyloom-save-1-AbCdE01234.tmp";
  // A link made under a temporary name by the same process, not yet renamed over terra.
  const std::string abandonedLink = ".skyloom-save-" + std::to_string(ended) + "-FgHiJ56789.tmp";
  std::ofstream(folder_ / abandoned) << "half";
  fs::create_symlink(programs_ / "terra", folder_ / abandonedLink);
  std::ofstream(folder_ / running) << "in progress";

  MakeUserFolder();
  EXPECT_EQ(Mode(folder_), 0700u);
  EXPECT_FALSE(fs::exists(folder_ / abandoned));
  EXPECT_FALSE(fs::is_symlink(folder_ / abandonedLink));
  EXPECT_TRUE(fs::exists(folder_ / running));
}

TEST_F(WorkFolderTest, RefusesAFolderThatIsNotThisUsersOwnRealFolder) {
  // A link in the folder's place, even to a folder of this user's.
  fs::create_directories(cache_);
  fs::create_directories(scratch_ / "elsewhere");
  fs::create_directory_symlink(scratch_ / "elsewhere", folder_);
  EXPECT_NE(Refusal().find("it is not a folder"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(scratch_ / "elsewhere"));

  // A file in its place.
  fs::remove(folder_);
  std::ofstream(folder_) << "not a folder";
  EXPECT_NE(Refusal().find("it is not a folder"), std::string::npos);

  // Another user's folder (only the superuser can make one for this test).
  if (::geteuid() == 0) {
    fs::remove(folder_);
    fs::create_directory(folder_);
    ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
    EXPECT_NE(Refusal().find("belongs to another user"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "waitmark.exe"));
  }
}

// Once checked, the folder is used through what was checked: another folder put in its place
// (another user's, with programs of theirs) is neither run from nor written to.
TEST_F(WorkFolderTest, TheUserFolderIsUsedAsCheckedNotFoundAgainByItsName) {
  const WorkFolder chosen = MakeUserFolder();
  fs::rename(folder_, cache_ / "moved");
  fs::create_directory(folder_);
  std::ofstream(folder_ / "waitmark.exe") << "someone else's program";

  EXPECT_EQ(ScratchFolder::ReadFile(chosen.path / "waitmark.exe"), "waitmark program bytes");
  std::ofstream(chosen.path / "temp.pgm") << "P5";
  EXPECT_EQ(ScratchFolder::ReadFile(cache_ / "moved" / "temp.pgm"), "P5");
  EXPECT_FALSE(fs::exists(folder_ / "temp.pgm"));
}

// A folder on the way to the work folder that other users could swap for one of theirs, or a
// cache home they could fill: refused, naming it, with nothing made in it. A sticky folder such
// as /tmp is fine as long as what lies in it is this user's.
TEST_F(WorkFolderTest, RefusesACacheHomeThatOtherUsersCouldSwapOrFill) {
  const bool superuser = ::geteuid() == 0;
  const fs::path home = scratch_ / "home";
  const std::string othersWrite = "other users may write to the folder ";
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string reason;  // empty when the work folder is made
    bool needsRoot = false;
  } cases[] = {
      {"a cache home everyone may write to", [&] { fs::permissions(cache_, fs::perms::all); },
       othersWrite + cache_.string()},
      {"a cache home its group may write to",
       [&] { fs::permissions(cache_, fs::perms::group_write, fs::perm_options::add); },
       othersWrite + cache_.string()},
      {"a folder above it everyone may write to", [&] { fs::permissions(home, fs::perms::all); },
       othersWrite + home.string()},
      {"a cache home of another user's",
       [&] { ASSERT_EQ(::chown(cache_.c_str(), testing::kNobody, testing::kNobody), 0); },
       "the folder " + cache_.string() + " belongs to another user", true},
      {"a sticky folder above it holding another user's cache home",
       [&] {
         fs::permissions(home, fs::perms::all | fs::perms::sticky_bit);
         ASSERT_EQ(::chown(cache_.c_str(), testing::kNobody, testing::kNobody), 0);
       },
       "the folder " + cache_.string() +
           " belongs to another user in a folder that others may write to",
       true},
      {"a sticky cache home everyone may write to",
       [&] { fs::permissions(cache_, fs::perms::all | fs::perms::sticky_bit); }, ""},
      {"a sticky folder above it holding this user's cache home",
       [&] { fs::permissions(home, fs::perms::all | fs::perms::sticky_bit); }, ""},
  };
  for (const auto& c : cases) {
    if (c.needsRoot && !superuser) continue;
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::create_directories(cache_);
    fs::permissions(home, fs::perms::owner_all);
    fs::permissions(cache_, fs::perms::owner_all);
    c.arrange();
    if (c.reason.empty()) {
      MakeUserFolder();
      EXPECT_EQ(ScratchFolder::ReadFile(folder_ / "waitmark.exe"), "waitmark program bytes");
    } else {
      EXPECT_EQ(Refusal(), "cannot make the cache folder \"" + cache_.string() + "\": " + c.reason);
      EXPECT_FALSE(fs::exists(folder_));
    }
  }
}

TEST_F(WorkFolderTest, FailuresNameTheFileAndWhy) {
  // No waitmark.exe in the program folder.
  fs::remove(programs_ / "waitmark.exe");
  EXPECT_EQ(Refusal(), "cannot read the program \"" + (programs_ / "waitmark.exe").string() + "\"");

  // A file where the cache home should be.
  std::ofstream(scratch_ / "file") << "in the way";
  cache_ = scratch_ / "file" / ".cache";
  EXPECT_NE(Refusal().find("cannot make the cache folder \"" + cache_.string() + "\""),
            std::string::npos);
}

TEST_F(WorkFolderTest, CacheHomeIsXdgCacheHomeWhenAbsoluteElseDotCacheInHome) {
  const char* oldCache = std::getenv("XDG_CACHE_HOME");
  const std::string keptCache = oldCache != nullptr ? oldCache : "";
  const std::string keptHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CACHE_HOME", "/var/cache/someone", 1);
  EXPECT_EQ(CacheHome(), "/var/cache/someone");
  ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
  EXPECT_EQ(CacheHome(), "/home/someone/.cache");
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(CacheHome(), "/home/someone/.cache");
  if (oldCache != nullptr) ::setenv("XDG_CACHE_HOME", keptCache.c_str(), 1);
  ::setenv("HOME", keptHome.c_str(), 1);
}

}  // namespace
}  // namespace skyloom
