// skyloom-batch among other users and hostile files: outputs that cannot be redirected or aimed at
// the call's own inputs, pictures that cannot hang or exhaust it, workers that end with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hostile_pictures.h"
#include "tests/support/other_user.h"
#include "tests/support/process_state.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_pictures.h"

namespace skyloom {
namespace {

using testing::Nebula;

namespace fs = std::filesystem;
using testing::AsNobody;
using testing::ScratchFolder;

struct Ran {
  int exitCode = -1;  // -1 when ended by a signal
  std::string out, err;
};

// A program folder holding copies of skyloom-batch, terra and waitmark.exe and the picture
// nebula.png, readable by every user.
class HostileFilesTest : public ::testing::Test {
 protected:
  HostileFilesTest() {
    for (const char* program : {"skyloom-batch", "terra", "waitmark.exe"}) {
      folder_.CopyProgram(fs::path(SKYLOOM_BIN_DIR) / program);
    }
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    folder_.Write("nebula.png", testing::Encoded(Nebula(), "png"));
  }

  // Runs skyloom-batch with `arguments` (bytes, not text) in the program folder; with
  // `addressSpace` its memory is limited to that many bytes (ulimit -v). Ended after 60 s.
  Ran Run(const std::vector<std::string>& arguments, rlim_t addressSpace = 0) const {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    const std::string program = (folder_ / "skyloom-batch").string();
    std::vector<const char*> argv = {program.c_str()};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      if (::chdir(folder_.path().c_str()) != 0) ::_exit(126);
      if (addressSpace != 0) {
        const rlimit limit = {addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Ran ran;
    ReadUntilEnd(out[0], err[0], &ran);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::kill(child, SIGKILL);  // only if it still runs after closing its output
    ::waitpid(child, &status, 0);
    ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
  }

  std::string At(const std::string& name) const { return (folder_ / name).string(); }

  ScratchFolder folder_;

 private:
  static void ReadUntilEnd(int out, int err, Ran* ran) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd ends[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&ran->out, &ran->err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < giveUp) {
      if (::poll(ends, 2, 100) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (ends[i].fd < 0 || ends[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          texts[i]->append(buffer, got);
        } else {
          ends[i].fd = -1;
          --open;
        }
      }
    }
  }
};

// An output that points elsewhere, or at nothing that is a file: refused after the mesh is made,
// and the thing there left as it was.
TEST_F(HostileFilesTest, OutputsCannotBeRedirectedByAnotherUserOrReplaceWhatIsNotAFile) {
  if (!testing::RunningAsRoot()) GTEST_SKIP() << "needs root to act as a second user";
  fs::create_directory(folder_ / "shared");
  fs::permissions(folder_ / "shared", fs::perms::all | fs::perms::sticky_bit);
  folder_.Write("victim", "secret");
  fs::permissions(folder_ / "victim", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(AsNobody({"ln", "-s", At("victim"), At("shared/link.BTG")}));
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0666), 0);
  ASSERT_EQ(::mknod(At("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const struct {
    std::string output;
    std::string reason;
  } cases[] = {
      {"shared/link.BTG", "the symbolic link " + At("shared/link.BTG") +
                              " belongs to another user in a folder that everyone may write to "
                              "(sticky): it is not followed"},
      {"fifo", "a named pipe (FIFO), not a regular file: it is not replaced"},
      {"null", "a character device, not a regular file: it is not replaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const Ran ran = Run({"-p", "50", "nebula.png", c.output});
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.err, " Could not save the BTG file: " + c.output + ": " + c.reason + "\n");
  }
  EXPECT_EQ(folder_.Read("victim"), "secret");
  EXPECT_TRUE(fs::is_fifo(folder_ / "fifo"));
  EXPECT_TRUE(fs::is_character_file(folder_ / "null"));

  // Another user's set-user-ID file in the shared folder: replaced, but with none of its bits.
  ASSERT_TRUE(AsNobody(
      {"sh", "-c",
       "echo x > " + At("shared/setuid.BTG") + " && chmod 6777 " + At("shared/setuid.BTG")}));
  const mode_t umask = ::umask(022);
  const Ran replaced = Run({"-p", "50", "nebula.png", "shared/setuid.BTG"});
  ::umask(umask);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  struct stat saved;
  ASSERT_EQ(::stat(At("shared/setuid.BTG").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 07777, 0644u);
  EXPECT_EQ(saved.st_uid, 0u);
}

// A batch's output folders below another user's link are refused before any folder is made, and
// in an output folder that another user may write to, that user's links are not followed.
TEST_F(HostileFilesTest, BatchOutputsDoNotFollowLinksOfUsersWhoMayWriteWhereTheyLie) {
  if (!testing::RunningAsRoot()) GTEST_SKIP() << "needs root to act as a second user";
  fs::create_directory(folder_ / "shared");
  fs::permissions(folder_ / "shared", fs::perms::all | fs::perms::sticky_bit);
  fs::create_directory(folder_ / "target");
  folder_.Write("victim", "secret");
  fs::permissions(folder_ / "victim", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(AsNobody({"sh", "-c",
                        "ln -s " + At("target") + " " + At("shared/link") + " && mkdir -m 777 " +
                            At("shared/open") + " && ln -s " + At("victim") + " " +
                            At("shared/open/nebula.BTG")}));
  const std::string sticky =
      " belongs to another user in a folder that everyone may write to "
      "(sticky): it is not followed";
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"-o", "shared/link/new", "nebula.png"},
       "skyloom-batch: cannot make the output folder shared/link/new: the symbolic link " +
           At("shared/link") + sticky + "\n"},
      {{"-o", "o", "--prepare", "off", "--save-prepared", "shared/link/p", "nebula.png"},
       "skyloom-batch: cannot make the output folder shared/link/p: the symbolic link " +
           At("shared/link") + sticky + "\n"},
      {{"-p", "50", "-o", "shared/open", "nebula.png"},
       "failed: nebula.png: Could not save the BTG file: shared/open/nebula.BTG: the symbolic "
       "link " +
           At("shared/open/nebula.BTG") +
           " belongs to another user who may write to its folder: it is not followed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const Ran ran = Run(c.arguments);
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.err, c.err);
  }
  EXPECT_TRUE(fs::is_empty(folder_ / "target"));
  EXPECT_EQ(folder_.Read("victim"), "secret");
}

// Any output that is one of the call's inputs, or another of its outputs, by whatever name:
// refused before anything runs, with exit status 2 and the message on stderr, in each form of the
// call (every way two names can be one file is in same_files_test.cpp).
TEST_F(HostileFilesTest, AnOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnythingRuns) {
  folder_.Write("keep.BTG", "a mesh");
  fs::create_hard_link(folder_ / "nebula.png", folder_ / "hard.png");
  fs::create_directory(folder_ / "o");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"nebula.png", "hard.png"}, "PICTURE nebula.png and OUTPUT hard.png"},
      {{"--show", "keep.BTG", "--render", "keep.BTG"},
       "--show FILE.BTG keep.BTG and --render PNG keep.BTG"},
      {{"-o", ".", "hard.BTG", "nebula.png"}, "PICTURE hard.BTG and the output ./hard.BTG"},
      {{"-o", "o", "--prepare", "off", "--save-prepared", ".", "nebula.png"},
       "PICTURE nebula.png and the prepared picture ./nebula.png"},
  };
  fs::copy_file(folder_ / "nebula.png", folder_ / "hard.BTG");
  for (const auto& c : cases) {
    const Ran ran = Run(c.arguments);
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(ran.exitCode, 2);
    EXPECT_EQ(ran.err, "skyloom-batch: " + c.message + " are the same file\n");
    EXPECT_EQ(ran.out, "");
  }
  EXPECT_EQ(folder_.Read("keep.BTG"), "a mesh");
  EXPECT_EQ(folder_.Read("nebula.png"), testing::Encoded(Nebula(), "png"));
  EXPECT_EQ(folder_.Read("hard.BTG"), testing::Encoded(Nebula(), "png"));
  EXPECT_TRUE(fs::is_empty(folder_ / "o"));
  EXPECT_FALSE(folder_.Exists("temp.pgm"));
}

// Pictures that would exhaust or hang the batch, or that it would show wrongly: each refused with
// exit status 2 and its reason, within the memory it is given.
TEST_F(HostileFilesTest, HostilePicturesFailWithTheirReasonWithinABoundOfMemory) {
  const QImage nebula = Nebula();
  folder_.Write("huge.tiff", testing::HugeBlackTiff(30000, 30000));
  folder_.Write("cut.jpg", testing::CutShort(testing::Encoded(nebula, "jpg"), 0.18));
  folder_.Write("cut.png", testing::CutShort(testing::Encoded(nebula, "png"), 0.5));
  folder_.Write("cut.bmp", testing::CutShort(testing::Encoded(nebula, "bmp"), 0.5));
  folder_.Write("cut.gif", testing::CutShort(testing::GreyGif(nebula), 0.5));
  ASSERT_EQ(::mkfifo(At("fifo.png").c_str(), 0666), 0);
  constexpr rlim_t kGiB = rlim_t{1} << 30;
  const struct {
    std::string picture;
    std::string reason;
    rlim_t addressSpace;
  } cases[] = {
      {"huge.tiff",
       "huge.tiff (30000 x 30000 pixels): the picture is too large for memory (30000 \u00d7 30000)",
       kGiB},
      {"fifo.png", "fifo.png: not a picture file but a named pipe (FIFO)", 0},
      {"cut.jpg", "cut.jpg (640 x 480 pixels): the picture file ends early", 0},
      {"cut.png", "cut.png (640 x 480 pixels): the picture file ends early", 0},
      {"cut.bmp", "cut.bmp (640 x 480 pixels): the picture file ends early", 0},
      {"cut.gif", "cut.gif (640 x 480 pixels): the picture file ends early", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    const Ran ran = Run({"-p", "50", c.picture, "out.BTG"}, c.addressSpace);
    EXPECT_EQ(ran.exitCode, 2);
    // Qt's own readers may warn on the lines before.
    const std::string expected = " Not a valid image file \n" + c.reason + "\n";
    EXPECT_TRUE(ran.err.ends_with(expected)) << ran.err;
    EXPECT_FALSE(folder_.Exists("out.BTG"));
  }

  // In a batch a picture that is not a file fails alone and at once.
  const Ran batch = Run({"-p", "50", "-o", "o", "fifo.png", "nebula.png"});
  EXPECT_EQ(batch.exitCode, 1);
  EXPECT_NE(batch.out.find("fifo.png: failed: Not a valid image file: fifo.png: not a picture "
                           "file but a named pipe (FIFO)"),
            std::string::npos)
      << batch.out;
  EXPECT_TRUE(folder_.Exists("o/nebula.BTG"));
}

// Memory that runs out on the way: a grey 16000 x 16000 picture decodes into 256 MB, within the
// budget, but takes 1 GB as the colour picture the preview is scaled from. A failure, not an empty
// picture.
TEST_F(HostileFilesTest, APictureThatRunsOutOfMemoryOnTheWayFails) {
  folder_.Write("grey.tiff", testing::HugeBlackTiff(16000, 16000));
  const Ran ran = Run({"-p", "50", "grey.tiff", "out.BTG"}, rlim_t{900} << 20);
  EXPECT_EQ(ran.exitCode, 2);
  EXPECT_TRUE(
      ran.err.ends_with(" Not a valid image file \ngrey.tiff (16000 x 16000 pixels): the "
                        "picture is too large for memory (16000 \u00d7 16000)\n"))
      << ran.err;
  EXPECT_FALSE(folder_.Exists("out.BTG"));
}

TEST_F(HostileFilesTest, NamesThatAreNotUtf8PassThroughAsBytes) {
  const std::string picture = "pic\xff.png", render = "r\xfe.png", errors = "r\xfd.png";
  fs::copy_file(folder_ / "nebula.png", folder_ / picture);
  const Ran ran = Run({"-p", "50", "--render", render, "--errors", errors, picture, "out.BTG"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(folder_.Read(render).substr(1, 3), "PNG");
  EXPECT_EQ(folder_.Read(errors).substr(1, 3), "PNG");
  EXPECT_NE(folder_.Read(render), folder_.Read(errors));
}

// A batch killed outright: its workers end with it and write nothing afterwards.
TEST_F(HostileFilesTest, WorkersEndWithTheirBatchAndWriteNothingAfterIt) {
  std::vector<std::string> arguments = {"-j", "2", "-p", "30000", "-o", "o"};
  for (int i = 0; i < 8; ++i) {
    fs::copy_file(folder_ / "nebula.png", folder_ / ("p" + std::to_string(i) + ".png"));
    arguments.push_back("p" + std::to_string(i) + ".png");
  }
  const std::string program = At("skyloom-batch");
  std::vector<const char*> argv = {program.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  // The private folders in a folder of the test's own, to be told apart from other batches'.
  const std::string privateFolders = At("tmp");
  fs::create_directory(privateFolders);
  const pid_t batch = ::fork();
  if (batch == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    if (::chdir(folder_.path().c_str()) != 0) ::_exit(126);
    ::setenv("TMPDIR", privateFolders.c_str(), 1);
    ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  // Killed while its workers are busy with their first pictures: both have started their mesher
  // (a private folder holds its command file).
  auto meshing = [&] {
    int started = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(privateFolders, error))
      started += fs::exists(entry.path() / "temp.bat", error);
    return started;
  };
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (meshing() < 2 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(meshing(), 2);
  ::kill(batch, SIGKILL);
  ::waitpid(batch, nullptr, 0);

  // No worker of this batch is left, and no output appears after they have gone (a save already
  // under way when the batch died may still land in the moment before its worker does), up to
  // the end of the last program that ran from this folder, their meshers included. Its workers
  // are told by their command line, which names the batch: other tests may run batches of their
  // own meanwhile.
  const std::string workerOfBatch = "--worker" + std::string(1, '\0') + std::to_string(batch);
  const auto workersGone = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto workersLeft = [&] {
    int left = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code error;
      if (fs::read_symlink(entry.path() / "exe", error) != program) continue;
      std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
      const std::string line((std::istreambuf_iterator<char>(cmdline)), {});
      if (line.find(workerOfBatch + '\0') != std::string::npos) ++left;
    }
    return left;
  };
  while (workersLeft() > 0 && std::chrono::steady_clock::now() < workersGone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(workersLeft(), 0);
  auto outputs = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_ / "o"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> whenGone = outputs();
  auto programsLeft = [&] {
    int left = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code error;
      left += fs::read_symlink(entry.path() / "exe", error).string().rfind(At(""), 0) == 0;
    }
    return left;
  };
  const auto programsGone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (programsLeft() > 0 && std::chrono::steady_clock::now() < programsGone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(programsLeft(), 0);
  EXPECT_EQ(outputs(), whenGone);
}

}  // namespace
}  // namespace skyloom
