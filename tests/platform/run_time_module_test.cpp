// Finding a name in a module of the programs, and the messages of the ways it fails.
#include "platform/run_time_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

// The preparation module, built into build/bin, which SKYLOOM_MODULE_DIR names for the tests.
constexpr char kModule[] = "libskyloom-prepare.so";

// Two lookups of the same exported name must both succeed and yield one and the same non-null
// address.
TEST(RunTimeModuleTest, FindsAnExportedNameAndTheSameAddressAgain) {
  const Result<void*> first = FindInModule(kModule, "skyloom_prepare_picture");
  ASSERT_TRUE(first.ok()) << first.status().message();
  EXPECT_NE(first.value(), nullptr);
  const Result<void*> again = FindInModule(kModule, "skyloom_prepare_picture");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), first.value());
}

TEST(RunTimeModuleTest, FailuresNameTheModuleAndWhy) {
  testing::ScratchFolder folder;
  // 256 bytes of 'x' carry no ELF header, so loading this file fails and the loader's reason is
  // expected to mention "ELF".
  folder.Write("libnot-a-library.so", std::string(256, 'x'));  // no ELF header
  ASSERT_NE(std::getenv("SKYLOOM_MODULE_DIR"), nullptr) << "run through ctest, which sets it";
  // The folder given by the test runner is kept so each case can point SKYLOOM_MODULE_DIR
  // elsewhere and the end can restore it.
  const std::string named = std::getenv("SKYLOOM_MODULE_DIR");
  // Each case holds the folder searched, the module and name sought, the required start of the
  // message, and a word its reason must contain.
  struct Case {
    std::string folder, module, name, start, reason;
  };
  const Case cases[] = {
      {named, "libskyloom-missing.so", "anything",
       "Could not load the module libskyloom-missing.so", "beside the program"},
      {named, kModule, "no_such_name",
       "The module " + named + "/" + kModule + " has no no_such_name", "undefined symbol"},
      {folder.path().string(), "libnot-a-library.so", "anything",
       "Could not load the module " + (folder / "libnot-a-library.so").string(), "ELF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module + " " + c.name);
    ::setenv("SKYLOOM_MODULE_DIR", c.folder.c_str(), 1);
    const Result<void*> found = FindInModule(c.module, c.name);
    ASSERT_FALSE(found.ok());
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with c.start.
    EXPECT_EQ(found.status().message().rfind(c.start, 0), 0u) << found.status().message();
    EXPECT_NE(found.status().message().find(c.reason), std::string::npos)
        << found.status().message();
  }
  ::setenv("SKYLOOM_MODULE_DIR", named.c_str(), 1);
}

}  // namespace
}  // namespace skyloom
