// The safe save over real files, with a second account (nobody) planting links, files and pipes
// in a sticky folder that everyone may write to, as /tmp is.
#include "platform/safe_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/signal_watch.h"
#include "tests/support/file_limits.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

namespace fs = std::filesystem;
using testing::AsNobody;
using testing::ScratchFolder;

const std::string kBytes = "new bytes";

// A scratch folder holding "victim", a mode-600 file of root's, and "shared", a folder everyone
// may write to with the sticky bit.
class SafeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::RunningAsRoot()) GTEST_SKIP() << "needs root to act as a second user";
    previousUmask_ = ::umask(022);
    Reset();
  }
  // The victim and an empty shared folder, as at the start.
  void Reset() {
    folder_.Write("victim", "secret");
    fs::permissions(folder_ / "victim", fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(shared());
    fs::create_directory(shared());
    fs::permissions(shared(), fs::perms::all | fs::perms::sticky_bit);
  }
  void TearDown() override {
    if (testing::RunningAsRoot()) ::umask(previousUmask_);
  }

  fs::path shared() const { return folder_ / "shared"; }
  std::string In(const std::string& name) const { return (shared() / name).string(); }

  // The names in `folder`, sorted, so that a temporary left behind shows.
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchFolder folder_;
  mode_t previousUmask_ = 022;
};

// Links in the shared folder and in folders of another user's: another user's link is followed
// only where that user cannot write.
struct LinkCase {
  const char* what;
  std::function<void()> arrange;
  std::string saveAs;       // in the shared folder
  std::string refusedLink;  // in the shared folder, named by the refusal; empty when followed
  bool sticky = true;       // the refusal names the sticky folder
};

TEST_F(SafeSaveTest, FollowsAnotherUsersLinkOnlyWhereThatUserCannotWrite) {
  const std::string victim = (folder_ / "victim").string();
  // A folder of another user's (mode `mode`) holding that user's link "out" to the victim.
  const auto theirFolder = [&](const char* mode) {
    ASSERT_TRUE(AsNobody({"sh", "-c",
                          std::string("mkdir -m ") + mode + " " + In("theirs") + " && ln -s " +
                              victim + " " + In("theirs/out")}));
  };
  const LinkCase cases[] = {
      {"another user's link in the sticky folder",
       [&] {
         ASSERT_TRUE(AsNobody({"ln", "-s", victim, In("out")}));
       },
       "out", "out"},
      {"another user's link to a folder, as a folder on the path",
       [&] {
         ASSERT_TRUE(AsNobody({"ln", "-s", "..", In("up")}));
       },
       "up/victim", "up"},
      {"a link of the user who owns the sticky folder",
       [&] {
         ASSERT_EQ(::chown(shared().c_str(), testing::kNobody, testing::kNobody), 0);
         ASSERT_TRUE(AsNobody({"ln", "-s", victim, In("out")}));
       },
       "out", "out"},
      {"another user's link in a folder everyone may write to, without the sticky bit",
       [&] {
         fs::permissions(shared(), fs::perms::sticky_bit, fs::perm_options::remove);
         ASSERT_TRUE(AsNobody({"ln", "-s", victim, In("out")}));
       },
       "out", "out", false},
      {"another user's link in that user's folder that everyone may write to",
       [&] { theirFolder("777"); }, "theirs/out", "theirs/out", false},
      {"another user's link in that user's own folder", [&] { theirFolder("755"); }, "theirs/out",
       "theirs/out", false},
      {"the caller's own link", [&] { fs::create_symlink(victim, In("out")); }, "out", ""},
      {"another user's link in a folder of the caller's that only the caller may write to",
       [&] {
         fs::create_directory(In("mine"));
         fs::create_symlink(victim, In("mine/out"));
         ASSERT_EQ(::lchown(In("mine/out").c_str(), testing::kNobody, testing::kNobody), 0);
       },
       "mine/out", ""},
  };
  for (const LinkCase& link : cases) {
    SCOPED_TRACE(link.what);
    Reset();
    link.arrange();
    const Status status = WriteOutputFile(In(link.saveAs), kBytes);
    if (link.refusedLink.empty()) {
      ASSERT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(folder_.Read("victim"), kBytes);
    } else {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.message(),
                In(link.saveAs) + ": the symbolic link " + In(link.refusedLink) +
                    (link.sticky ? " belongs to another user in a folder that everyone may write "
                                   "to (sticky): it is not followed"
                                 : " belongs to another user who may write to its folder: it is "
                                   "not followed"));
      EXPECT_EQ(folder_.Read("victim"), "secret");
      EXPECT_EQ(fs::status(folder_ / "victim").permissions(),
                fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_TRUE(fs::is_symlink(In(link.refusedLink)));
    }
  }
}

// An output folder is made only once the whole path to it has been followed: below a link that is
// not followed nothing is made, not even the folders before the refusal.
TEST_F(SafeSaveTest, AnOutputFolderIsMadeOnlyWhereTheWholePathMayBeFollowed) {
  const fs::path target = folder_ / "target";
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string folder;  // in the shared folder
    std::string refusal;
  } cases[] = {
      {"below another user's link in the sticky folder",
       [&] {
         ASSERT_TRUE(AsNobody({"ln", "-s", target.string(), In("link")}));
       },
       "link/new/deep",
       "the symbolic link " + In("link") +
           " belongs to another user in a folder that everyone may write to (sticky): it is not "
           "followed"},
      {"below another user's link in that user's open folder",
       [&] {
         ASSERT_TRUE(AsNobody({"sh", "-c",
                               "mkdir -m 777 " + In("theirs") + " && ln -s " + target.string() +
                                   " " + In("theirs/link")}));
       },
       "theirs/link/new",
       "the symbolic link " + In("theirs/link") +
           " belongs to another user who may write to its folder: it is not followed"},
      {"through a file", [&] { folder_.Write("shared/file", "in the way"); }, "file/new",
       "Not a directory"},
      {"below the caller's own link", [&] { fs::create_symlink(target, In("link")); },
       "link/new/deep", ""},
      {"missing folders of the caller's", [] {}, "a/b/c", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    fs::remove_all(target);
    fs::create_directory(target);
    c.arrange();
    const Status made = MakeOutputFolder(In(c.folder));
    if (c.refusal.empty()) {
      ASSERT_TRUE(made.ok()) << made.message();
      EXPECT_TRUE(fs::is_directory(In(c.folder)));
    } else {
      EXPECT_EQ(made.message(), c.refusal);
      EXPECT_TRUE(fs::is_empty(target));
    }
  }
}

// What is at the target is not a file to replace: refused at once (a pipe is never opened, so
// the save cannot hang on it) and left as it was.
TEST_F(SafeSaveTest, RefusesWhatIsNotARegularFile) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const std::string pipeOfThisProcess = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
  ASSERT_TRUE(AsNobody({"mkfifo", In("fifo")}));
  fs::create_symlink("/dev/null", In("null"));
  fs::create_directory(In("folder"));
  const struct {
    std::string saveAs;
    std::string reason;
  } cases[] = {
      {In("fifo"), "a named pipe (FIFO), not a regular file: it is not replaced"},
      {In("null"), "/dev/null is a character device, not a regular file: it is not replaced"},
      {pipeOfThisProcess, "a named pipe (FIFO), not a regular file: it is not replaced"},
      {In("folder"), "Is a directory"},
  };
  const std::vector<std::string> namesBefore = Names(shared());
  for (const auto& target : cases) {
    SCOPED_TRACE(target.saveAs);
    const Status status = WriteOutputFile(target.saveAs, kBytes);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), target.saveAs + ": " + target.reason);
  }
  EXPECT_EQ(Names(shared()), namesBefore);
  EXPECT_TRUE(fs::is_fifo(In("fifo")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

// `text` matched literally inside a regular expression.
std::string Literally(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// A temporary in the form a save names it, for process `owner`.
std::string TemporaryOf(pid_t owner) {
  return ".skyloom-save-" + std::to_string(owner) + "-AbCdE01234.tmp";
}

// The process id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(SafeSaveTest, PlantedFilesNeverStopASaveAndAKilledSavesTemporaryGoesWithTheNextSave) {
  // Another user's files under every name the save used to try, and under the new form.
  std::vector<std::string> touch = {"touch"};
  for (int n = 0; n < 100; ++n) touch.push_back(In(".skyloom-save-" + std::to_string(n) + ".tmp"));
  ASSERT_TRUE(AsNobody(touch));
  const pid_t ended = EndedProcess();
  ASSERT_TRUE(AsNobody({"touch", In(TemporaryOf(ended))}));
  // A save of a process that still runs (this one's parent) keeps its temporary.
  folder_.Write("shared/" + TemporaryOf(::getppid()), "running");
  const std::vector<std::string> planted = Names(shared());

  // A save killed part-way: past a file-size limit with SIGXFSZ at its default action.
  const pid_t saver = ::fork();
  if (saver == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    WriteOutputFile(In("killed.BTG"), std::string(1 << 20, 'k'));
    ::_exit(0);
  }
  int how = 0;
  ASSERT_EQ(::waitpid(saver, &how, 0), saver);
  ASSERT_TRUE(WIFSIGNALED(how) && WTERMSIG(how) == SIGXFSZ);
  const std::regex killedTemporary("\\.skyloom-save-" + std::to_string(saver) +
                                   "-[A-Za-z0-9]{10}\\.tmp");
  const std::vector<std::string> afterKill = Names(shared());
  std::vector<std::string> leftByTheKill;
  std::set_difference(afterKill.begin(), afterKill.end(), planted.begin(), planted.end(),
                      std::back_inserter(leftByTheKill));
  ASSERT_EQ(leftByTheKill.size(), 1u);
  EXPECT_TRUE(std::regex_match(leftByTheKill[0], killedTemporary)) << leftByTheKill[0];

  ASSERT_TRUE(WriteOutputFile(In("mesh.BTG"), kBytes).ok());
  std::vector<std::string> expected = planted;
  expected.push_back("mesh.BTG");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(shared()), expected);
  EXPECT_EQ(folder_.Read("shared/mesh.BTG"), kBytes);
}

TEST_F(SafeSaveTest, AFailedSaveNamesItsTemporaryAndRemovesIt) {
  folder_.Write("shared/mesh.BTG", "old");
  const std::string temporaryForm = Literally(shared().string()) + "/\\.skyloom-save-" +
                                    std::to_string(::getpid()) + "-[A-Za-z0-9]{10}\\.tmp";
  std::vector<std::string> temporaries;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Status status = Status::Ok();
    {
      const testing::FileSizeLimit limit(4);
      status = WriteOutputFile(In("mesh.BTG"), kBytes);
    }
    std::smatch named;
    ASSERT_TRUE(std::regex_match(
        status.message(), named,
        std::regex(Literally(In("mesh.BTG")) + ": cannot write the temporary file (" +
                   temporaryForm + "): File too large")))
        << status.message();
    temporaries.push_back(named[1]);
    EXPECT_EQ(Names(shared()), std::vector<std::string>{"mesh.BTG"});
    EXPECT_EQ(folder_.Read("shared/mesh.BTG"), "old");
  }
  EXPECT_NE(temporaries[0], temporaries[1]);

  // A folder the caller may not write to: the temporary cannot even be made.
  fs::permissions(shared(), fs::perms::owner_read | fs::perms::owner_exec);
  Status status = Status::Ok();
  {
    const testing::PermissionsObeyed obeyed;
    status = WriteOutputFile(In("mesh.BTG"), kBytes);
  }
  EXPECT_TRUE(std::regex_match(
      status.message(),
      std::regex(Literally(In("mesh.BTG")) + ": cannot create a temporary file in " +
                 Literally(shared().string()) + " \\(" + temporaryForm + "\\): Permission denied")))
      << status.message();
}

// Replacing a file: the permission bits that carry over, and whose file they come from.
TEST_F(SafeSaveTest, KeepsOnlyThePermissionBitsOfTheCallersOwnFile) {
  const struct {
    const char* what;
    bool nobodysFile;
    fs::perms before;
    fs::perms after;
  } cases[] = {
      {"the caller's file", false,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
      {"the caller's set-user-ID file", false,
       fs::perms::all | fs::perms::set_uid | fs::perms::set_gid, fs::perms::all},
      {"another user's set-user-ID file", true,
       fs::perms::all | fs::perms::set_uid | fs::perms::set_gid,
       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::others_read},
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(file.what);
    const std::string target = In("mesh.BTG");
    fs::remove(target);
    if (file.nobodysFile) {
      ASSERT_TRUE(AsNobody({"touch", target}));
    } else {
      folder_.Write("shared/mesh.BTG", "old");
    }
    fs::permissions(target, file.before);
    ASSERT_EQ(fs::status(target).permissions(), file.before);
    ASSERT_TRUE(WriteOutputFile(target, kBytes).ok());
    EXPECT_EQ(fs::status(target).permissions(), file.after);
    struct stat saved;
    ASSERT_EQ(::stat(target.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_uid, ::geteuid());
    EXPECT_EQ(folder_.Read("shared/mesh.BTG"), kBytes);
  }
}

// A save in a program that has been told to stop replaces nothing: the file stays whole and no
// temporary is left.
TEST(SafeSaveAfterAStopTest, ReplacesNothing) {
  const ScratchFolder folder;
  folder.Write("mesh.BTG", "old");
  const std::string expected =
      (folder / "mesh.BTG").string() + ": not saved: the program was told to stop";
  // In a child: a signal once received stays received for the rest of the process.
  const pid_t child = ::fork();
  if (child == 0) {
    const SignalWatch watch({SIGUSR1});
    ::raise(SIGUSR1);
    ::_exit(WriteOutputFile(folder / "mesh.BTG", kBytes).message() == expected ? 0 : 1);
  }
  int how = 0;
  ASSERT_EQ(::waitpid(child, &how, 0), child);
  EXPECT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 0) << "not refused with: " << expected;
  EXPECT_EQ(folder.Read("mesh.BTG"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(IdentifyFileTest, TellsFilesApartByWhatTheyAreNotByTheirNames) {
  ScratchFolder folder;
  folder.Write("a", "a");
  folder.Write("x", "x");
  fs::create_hard_link(folder / "a", folder / "hard");
  fs::create_symlink("a", folder / "soft");
  fs::create_directory(folder / "sub");
  fs::create_symlink("new", folder / "dangling");
  fs::create_symlink("loop", folder / "loop");
  const struct {
    std::string one, other;
    bool same;
  } cases[] = {
      {"a", "a", true},
      {"a", "hard", true},
      {"a", "soft", true},
      {"a", "sub/../a", true},
      {"a", "./sub/../a", true},
      {"a", "x", false},
      {"new", "dangling", true},
      {"missing/n", "sub/../missing/n", true},
      {"missing/n", "missing/o", false},
      {"new", "a", false},
  };
  for (const auto& pair : cases) {
    SCOPED_TRACE(pair.one + " and " + pair.other);
    const Result<FileIdentity> one = IdentifyFile(folder / pair.one);
    const Result<FileIdentity> other = IdentifyFile(folder / pair.other);
    ASSERT_TRUE(one.ok() && other.ok());
    EXPECT_EQ(one.value() == other.value(), pair.same);
  }
  const Result<FileIdentity> loop = IdentifyFile(folder / "loop");
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.status().message(),
            (folder / "loop").string() + ": Too many levels of symbolic links");
}

}  // namespace
}  // namespace skyloom
