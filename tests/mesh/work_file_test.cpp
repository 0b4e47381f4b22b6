// Work files take exactly the new bytes, whatever was there before.
#include "mesh/work_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

// Each case starts from a fresh scratch folder and compares the whole file afterwards, so tail
// bytes left from a longer older file would fail the check.
TEST(WriteWorkFile, LeavesExactlyTheNewBytesOverAnyOlderFile) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file yet
    std::string bytes;
  };
  // The cases cover no old file and older files that are longer, shorter or as long, plus an empty
  // write, which must leave an empty file.
  const Case cases[] = {
      {"no file yet", std::nullopt, "P2\n640 480\n255\n0 "},
      {"a longer file", std::string(5000, '7'), "0"},
      {"a shorter file", "1", std::string(70000, 'x') + "\n"},
      {"as long", "abc", "xyz"},
      {"nothing over a file", "terra -p 1000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    if (c.before) folder.Write("temp.pgm", *c.before);
    // ASSERT stops this case before the read if the write fails.
    ASSERT_TRUE(WriteWorkFile(folder / "temp.pgm", c.bytes).ok());
    EXPECT_EQ(folder.Read("temp.pgm"), c.bytes);
  }
}

}  // namespace
}  // namespace skyloom
