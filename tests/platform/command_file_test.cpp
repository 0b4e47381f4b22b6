// Starting a command file: line order, exact words, program lookup, output, failures; and the
// whole mesher run through it with the real waitmark.exe (and the real terra when built).
#include "platform/command_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "mesh/grid.h"
#include "mesh/height_map.h"
#include "mesh/mesh_reader.h"
#include "mesh/mesh_tables.h"
#include "mesh/mesher_run.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

// The started shell runs on its own; give it this long to be seen done.
constexpr std::chrono::seconds kPatience{20};

bool WaitFor(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void WriteProgram(const ScratchFolder& folder, const std::string& name, const std::string& body) {
  folder.Write(name, "#!/bin/sh\n" + body);
  std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
}

// `record` appends one line to log per run: each argument in brackets.
void WriteRecorder(const ScratchFolder& folder, const std::string& name = "record") {
  WriteProgram(folder, name,
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> log\necho >> log\n");
}

// Runs the command file and waits until its log has `lines` lines.
std::string RunAndReadLog(const ScratchFolder& folder, const std::string& commands, int lines) {
  folder.Write("commands.bat", commands);
  EXPECT_TRUE(StartCommandFile(folder / "commands.bat", folder.path()));
  const bool done = WaitFor([&] {
    const std::string log = folder.Read("log");
    return std::count(log.begin(), log.end(), '\n') >= lines;
  });
  EXPECT_TRUE(done) << "log so far: " << folder.Read("log");
  return folder.Read("log");
}

TEST(StartCommandFile, RunsLinesInOrderPassingEveryWordExactly) {
  ScratchFolder folder;
  WriteRecorder(folder);
  const std::string log = RunAndReadLog(folder,
                                        "record one  two\tthree \t \r\n"
                                        "\r\n"
                                        "   \r\n"
                                        "  record it's \"dq\" $(touch x1) `touch x2` ;touch x3 "
                                        "|x &x >x4 <log * $HOME \\n '' %PATH%\r\n"
                                        "record last",
                                        3);
  EXPECT_EQ(log,
            "[one][two][three]\n"
            "[it's][\"dq\"][$(touch][x1)][`touch][x2`][;touch][x3][|x][&x][>x4][<log][*][$HOME]"
            "[\\n][''][%PATH%]\n"
            "[last]\n");
  for (const char* made : {"x1", "x2", "x3", "x4", "x"}) EXPECT_FALSE(folder.Exists(made)) << made;
}

TEST(StartCommandFile, MissingOrFailingProgramDoesNotStopLaterLines) {
  ScratchFolder folder;
  WriteRecorder(folder);
  WriteProgram(folder, "fails", "exit 3\n");
  const std::string log =
      RunAndReadLog(folder, "no-such-program-anywhere a\r\nfails\r\nfalse\r\nrecord after\r\n", 1);
  EXPECT_EQ(log, "[after]\n");
}

TEST(StartCommandFile, WorkingFolderComesBeforePath) {
  ScratchFolder folder;
  // "true" is on PATH too; the working folder's own one must win. "touch" is found on PATH and
  // runs in the working folder; a file that is not executable is passed over.
  WriteRecorder(folder, "true");
  folder.Write("touch", "not a program");
  const std::string log = RunAndReadLog(folder, "touch made\r\ntrue local\r\n", 1);
  EXPECT_EQ(log, "[local]\n");
  EXPECT_TRUE(folder.Exists("made"));
}

TEST(StartCommandFile, ProgramOutputGoesToTheNullDevice) {
  ScratchFolder folder;
  WriteProgram(folder, "where",
               "printf '%s %s\\n' \"$(readlink /proc/$$/fd/1)\" \"$(readlink /proc/$$/fd/2)\" "
               ">> log\n");
  EXPECT_EQ(RunAndReadLog(folder, "where", 1), "/dev/null /dev/null\n");
}

TEST(StartCommandFile, ReportsAStartThatFails) {
  ScratchFolder folder;
  folder.Write("good.bat", "true");
  folder.Write("nul.bat", std::string("true\r\nrecord a\0b", 16));
  EXPECT_FALSE(StartCommandFile(folder / "absent.bat", folder.path()));
  EXPECT_FALSE(StartCommandFile(folder / "good.bat", folder / "absent"));
  EXPECT_FALSE(StartCommandFile(folder / "nul.bat", folder.path()));
  EXPECT_TRUE(StartCommandFile(folder / "good.bat", folder.path()));
}

// The whole run as the commands make it: temp.bat started for real, waitmark.exe copied in.
class MesherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "waitmark.exe");
  }

  MesherRunResult Run(double vertexTarget) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    WaitCallbacks callbacks;
    callbacks.abandonRequested = [giveUp] { return std::chrono::steady_clock::now() > giveUp; };
    return RunMesherAndWait(folder_.path(), vertexTarget, StartCommandFile, callbacks);
  }

  void ExpectFinished(const MesherRunResult& result) {
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    ASSERT_FALSE(result.abandoned) << "the flag never turned to 1";
    EXPECT_EQ(folder_.Read("wait.tmp"), "1");
  }

  ScratchFolder folder_;
};

TEST_F(MesherRun, StandInMesherGetsItsArgumentsThenTheWaitEnds) {
  WriteProgram(folder_, "terra",
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args\n"
               "printf 'v 0 0 0\\n' > temp.obj\n");
  ExpectFinished(Run(1000));
  EXPECT_EQ(folder_.Read("args"), "[-p][1000][-o][temp.obj][obj][temp.pgm]");
  EXPECT_EQ(folder_.Read("temp.obj"), "v 0 0 0\n");
}

TEST_F(MesherRun, MissingMesherStillEndsTheWaitAndLeavesTheOldMesh) {
  folder_.Write("temp.obj", "v 1 2 3\nthe old mesh");
  ExpectFinished(Run(1000));
  EXPECT_EQ(folder_.Read("temp.obj"), "v 1 2 3\nthe old mesh");
}

// Rings of light and dark: detail everywhere, so every vertex asked for is placed.
class RingPicture : public ColorSource {
 public:
  ColorValue ColorAt(int twipX, int twipY) const override {
    const int dx = (twipX - kPreviewLeft) / 10 - 320;
    const int dy = (twipY - kPreviewTop) / 10 - 240;
    const int grey = (dx * dx + dy * dy) / 37 % 256;
    return MakeColorValue(grey, grey / 2, 255 - grey);
  }
};

TEST_F(MesherRun, RealMesherMeshesTheExportedHeightMap) {
  const std::filesystem::path terra = std::filesystem::path(SKYLOOM_BIN_DIR) / "terra";
  if (!std::filesystem::exists(terra)) GTEST_SKIP() << "terra is not built at " << terra;
  folder_.CopyProgram(terra);
  ASSERT_TRUE(ExportHeightMap(RingPicture(), folder_.path(), {}).ok());

  ExpectFinished(Run(1000));
  const Status read = ReadMeshFile(folder_.path());
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(Mesh().vertexCount, 1000);
  EXPECT_GT(Mesh().faceCount, 0);
}

}  // namespace
}  // namespace skyloom
