// waitmark.exe as the command file runs it: only byte 0 of its own folder's wait.tmp becomes "1".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

// A copy of the built program in a scratch program folder, started as a child process.
class Waitmark : public ::testing::Test {
 protected:
  // The copy lives in folder_, which these tests treat as the program's own folder and which holds
  // the wait.tmp they check.
  void SetUp() override {
    folder_.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "waitmark.exe");
  }

  // Starts waitmark.exe with `workingFolder` as its current folder; stdout and stderr go to
  // files of the output folder.
  pid_t Start(const std::filesystem::path& workingFolder) {
    const std::string program = (folder_ / "waitmark.exe").string();
    const std::string out = (output_ / "stdout").string();
    const std::string err = (output_ / "stderr").string();
    // The child changes to its working folder, points descriptors 1 and 2 at the output files,
    // then replaces itself with the program.
    const pid_t child = ::fork();
    if (child == 0) {
      // If the folder change fails the child exits with 126, and if the exec fails it exits with
      // 127; both are nonzero, so ExpectSilentSuccess reports them.
      if (::chdir(workingFolder.c_str()) != 0) ::_exit(126);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      ::execl(program.c_str(), "waitmark.exe", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return child;
  }

  // Blocks until the child ends and gives -1 when it did not exit normally.
  static int ExitCode(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs with the program's own folder as the working folder.
  int Run() { return ExitCode(Start(folder_.path())); }

  void ExpectSilentSuccess(int exitCode) {
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(output_.Read("stdout"), "");
    EXPECT_EQ(output_.Read("stderr"), "");
  }

  ScratchFolder folder_;
  ScratchFolder output_;
};

TEST_F(Waitmark, SetsOnlyTheFirstByte) {
  const struct {
    const char* name;
    bool present;
    std::string before, after;
  } cases[] = {
      {"absent", false, "", "1"},
      {"empty", true, "", "1"},
      {"zero", true, "0", "1"},
      {"already set", true, "1", "1"},
      {"longer file", true, std::string("0abc\r\n\0xyz", 10), std::string("1abc\r\n\0xyz", 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing first gives the absent case no file to start from; removing a file that does not
    // exist does nothing.
    std::filesystem::remove(folder_ / "wait.tmp");
    if (c.present) folder_.Write("wait.tmp", c.before);
    ExpectSilentSuccess(Run());
    EXPECT_EQ(folder_.Read("wait.tmp"), c.after);
  }
}

TEST_F(Waitmark, WritesIntoItsOwnFolderWhateverTheWorkingFolder) {
  ScratchFolder elsewhere;
  elsewhere.Write("wait.tmp", "0");
  folder_.Write("wait.tmp", "0");
  // Only folder_'s flag may change, although the child's working folder also holds a wait.tmp.
  ExpectSilentSuccess(ExitCode(Start(elsewhere.path())));
  EXPECT_EQ(folder_.Read("wait.tmp"), "1");
  EXPECT_EQ(elsewhere.Read("wait.tmp"), "0");
}

TEST_F(Waitmark, TriesAgainWhileTheFlagCannotBeOpened) {
  // A directory named wait.tmp cannot be opened as the flag file, so waitmark keeps retrying;
  // after 300 ms the directory is removed and a later try succeeds.
  std::filesystem::create_directory(folder_ / "wait.tmp");
  const pid_t child = Start(folder_.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::filesystem::remove(folder_ / "wait.tmp");
  ExpectSilentSuccess(ExitCode(child));
  EXPECT_EQ(folder_.Read("wait.tmp"), "1");
}

TEST_F(Waitmark, GivesUpAfterTenSecondsWithOneLineOnStderr) {
  // The directory is never removed here, so every try fails until the program gives up.
  std::filesystem::create_directory(folder_ / "wait.tmp");
  const auto start = std::chrono::steady_clock::now();
  const int exitCode = Run();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_NE(exitCode, 0);
  const std::string error = output_.Read("stderr");
  EXPECT_NE(error.find((folder_ / "wait.tmp").string()), std::string::npos) << error;
  // The first LF must be the last character, so stderr is one line ending in LF.
  EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  EXPECT_EQ(output_.Read("stdout"), "");
}

}  // namespace
}  // namespace skyloom
