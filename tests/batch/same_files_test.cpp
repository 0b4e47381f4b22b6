// The files of a call told apart in this process: every output that is one of the call's inputs,
// or another of its outputs, by whatever name (links, "..", a batch's own naming), is found and
// named with its role, as skyloom-batch checks them before anything runs.
#include "batch/same_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/picture_batch.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The folder the call's names are relative to, for the life of the object.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

// What the checks say of the command line `arguments`: CheckOutputsApart of its options and,
// for a batch, PlanOutputs of its pictures, as the program runs them; "" when both pass.
std::string Clash(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"skyloom-batch"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const ParsedCommandLine parsed = ParseOptions(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::kRun) << parsed.error;
  Status status = CheckOutputsApart(parsed.options);
  if (status.ok() && !parsed.options.outputFolder.empty()) {
    std::vector<BatchPicture> pictures;
    status = PlanOutputs(parsed.options, &pictures);
  }
  EXPECT_TRUE(status.ok() || status.badInput()) << status.message();
  return status.message();
}

TEST(SameFilesTest, AnOutputThatIsAnInputOrAnotherOutputIsFoundByWhateverName) {
  const ScratchFolder folder;
  folder.Write("nebula.png", "a picture");
  folder.Write("keep.BTG", "a mesh");
  fs::create_hard_link(folder / "nebula.png", folder / "hard.png");
  fs::create_symlink("nebula.png", folder / "soft.png");
  fs::create_directory(folder / "o");
  fs::create_directory(folder / "sub");
  folder.Write("o/x.BTG", "a picture");
  fs::copy_file(folder / "nebula.png", folder / "hard.BTG");
  const InFolder inFolder(folder.path());
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"nebula.png", "nebula.png"}, "PICTURE nebula.png and OUTPUT nebula.png"},
      {{"nebula.png", "hard.png"}, "PICTURE nebula.png and OUTPUT hard.png"},
      {{"soft.png", "./sub/../nebula.png"}, "PICTURE soft.png and OUTPUT ./sub/../nebula.png"},
      {{"--render", "nebula.png", "nebula.png", "out.BTG"},
       "PICTURE nebula.png and --render PNG nebula.png"},
      // Two outputs that do not exist yet, under two names of one file.
      {{"--render", "r.png", "--errors", "./r.png", "nebula.png", "out.BTG"},
       "--render PNG r.png and --errors PNG ./r.png"},
      {{"--render", "out.BTG", "nebula.png", "out.BTG"}, "OUTPUT out.BTG and --render PNG out.BTG"},
      {{"--show", "keep.BTG", "--render", "keep.BTG"},
       "--show FILE.BTG keep.BTG and --render PNG keep.BTG"},
      {{"--show", "keep.BTG", "--errors", "hard.png", "nebula.png"},
       "PICTURE nebula.png and --errors PNG hard.png"},
      {{"-o", "o", "o/x.BTG"}, "PICTURE o/x.BTG and the output o/x.BTG"},
      // A picture named like the BTG file a batch makes of it.
      {{"-o", ".", "hard.BTG", "nebula.png"}, "PICTURE hard.BTG and the output ./hard.BTG"},
      // The prepared picture and the views are outputs too.
      {{"--prepare", "off", "--save-prepared", "hard.png", "nebula.png", "out.BTG"},
       "PICTURE nebula.png and --save-prepared PNG hard.png"},
      {{"--game-view", "soft.png", "nebula.png", "out.BTG"},
       "PICTURE nebula.png and --game-view PNG soft.png"},
      {{"--panorama", "nebula.png", "nebula.png", "out.BTG"},
       "PICTURE nebula.png and --panorama PNG nebula.png"},
      // A batch's prepared picture named like the picture it is made from.
      {{"-o", "o", "--prepare", "off", "--save-prepared", ".", "nebula.png"},
       "PICTURE nebula.png and the prepared picture ./nebula.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clash(c.arguments), c.message + " are the same file") << c.arguments.back();
  }
}

TEST(SameFilesTest, FilesOfTheirOwnPass) {
  const ScratchFolder folder;
  folder.Write("nebula.png", "a picture");
  folder.Write("other.png", "another picture");
  folder.Write("keep.BTG", "a mesh");
  fs::create_directory(folder / "sub");
  const InFolder inFolder(folder.path());
  const std::vector<std::string> cases[] = {
      {"nebula.png", "out.BTG"},
      // An existing output that is no input is replaced, not refused.
      {"nebula.png", "keep.BTG"},
      {"--render", "r.png", "--errors", "sub/r.png", "--game-view", "v.png", "--panorama", "p.png",
       "nebula.png", "out.BTG"},
      // --show reads its file and its picture, and writes only the render files.
      {"--show", "keep.BTG", "--errors", "e.png", "nebula.png"},
      {"-o", "o", "nebula.png", "other.png"},
      {"-o", ".", "--prepare", "off", "--save-prepared", "sub", "nebula.png", "other.png"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    EXPECT_EQ(Clash(arguments), "") << arguments.back();
  }
}

}  // namespace
}  // namespace skyloom
