// Temporaries beside their targets: made exclusively under the one name form, gone with their
// object unless put in place, and the leftovers of ended processes cleared away by the next one.
#include "platform/file_writes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The names in `folder`, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  // Collects every entry's file name; directory_iterator leaves out "." and ".." and gives no set
  // order, so the list is sorted for comparing.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The process id of a process that has ended.
pid_t EndedProcess() {
  // The child exits at once and waitpid collects it, so the returned id no longer names a running
  // process or a zombie.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// scratch_ is declared before folder_, so the folder exists when folder_ opens it as the O_PATH
// descriptor that temporaries are made relative to.
class TemporaryTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  Descriptor folder_{::open(scratch_.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
};

TEST_F(TemporaryTest, AFileOrLinkGoesWithItsObjectUnlessPutInPlace) {
  // A name like ".skyloom-save-4242-aB3dE5fG7h.tmp": this process's id, then exactly ten letters
  // or digits.
  const std::regex form("\\.skyloom-save-" + std::to_string(::getpid()) + "-[A-Za-z0-9]{10}\\.tmp");
  for (const bool link : {false, true}) {
    for (const bool put : {false, true}) {
      SCOPED_TRACE(std::string(link ? "a link" : "a file") + (put ? ", put in place" : ", left"));
      // Removes the previous round's target, so the listing shows only this round's entries.
      fs::remove_all(scratch_ / "target");
      {
        Temporary made = link ? Temporary::Link(folder_.get(), "elsewhere")
                              : Temporary::File(folder_.get(), 0640);
        ASSERT_TRUE(made.made());
        EXPECT_TRUE(std::regex_match(made.name(), form)) << made.name();
        EXPECT_EQ(Names(scratch_.path()), std::vector<std::string>{made.name()});
        // Only a file has a descriptor to write; it is flushed and closed before being put in
        // place.
        if (!link) {
          ASSERT_TRUE(WriteAll(made.descriptor(), "new bytes"));
          ASSERT_TRUE(made.Flush());
          ASSERT_TRUE(made.Close());
        }
        if (put) {
          ASSERT_TRUE(made.PutInPlace("target"));
        }
      }
      // The object is gone here: a temporary that was left is removed, and one put in place leaves
      // only "target".
      EXPECT_EQ(Names(scratch_.path()),
                put ? std::vector<std::string>{"target"} : std::vector<std::string>{});
      if (put && link) {
        EXPECT_EQ(fs::read_symlink(scratch_ / "target"), "elsewhere");
      } else if (put) {
        EXPECT_EQ(scratch_.Read("target"), "new bytes");
      }
    }
  }
}

TEST_F(TemporaryTest, ANewTemporaryClearsAwayOnlyTheLeftoversOfEndedProcesses) {
  const std::string ended = std::to_string(EndedProcess());
  const std::vector<std::string> gone = {".skyloom-save-" + ended + "-AbCdE01234.tmp",
                                         ".skyloom-save-" + ended + "-FgHiJ56789.tmp"};
  scratch_.Write(gone[0], "half a file");
  // The link's target need not exist; a dangling link of the leftover form is still cleared.
  fs::create_symlink("terra", scratch_ / gone[1]);
  // Right form but a live process's id, or an ended id with nine characters, an extra suffix or an
  // underscore: none may be removed.
  const std::vector<std::string> kept = {
      // A running process's (the test's parent), and this process's own.
      ".skyloom-save-" + std::to_string(::getppid()) + "-AbCdE01234.tmp",
      ".skyloom-save-" + std::to_string(::getpid()) + "-AbCdE01234.tmp",
      // Names of another form.
      ".skyloom-save-" + ended + "-AbCdE0123.tmp",
      ".skyloom-save-" + ended + "-AbCdE01234.tmp.old",
      ".skyloom-save-" + ended + "-AbCdE01_34.tmp",
      "mesh.BTG",
  };
  for (const std::string& name : kept) scratch_.Write(name, "kept");
  fs::create_directory(scratch_ / (".skyloom-save-" + ended + "-0123456789.tmp"));

  // Making a new temporary is what clears the leftovers away.
  const Temporary made = Temporary::File(folder_.get(), 0600);
  ASSERT_TRUE(made.made());
  std::vector<std::string> expected = kept;
  expected.push_back(".skyloom-save-" + ended + "-0123456789.tmp");  // a folder is no temporary
  expected.push_back(made.name());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(scratch_.path()), expected);
}

}  // namespace
}  // namespace skyloom
