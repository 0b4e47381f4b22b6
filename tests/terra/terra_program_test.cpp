// The terra program as Skyloom runs it: its output read back by the mesh file reader, the same
// bytes on every run and from either PGM form, and bad input refused without touching any file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/mesh_reader.h"
#include "mesh/mesh_tables.h"
#include "terra/command_line.h"
#include "terra/predicates.h"
#include "tests/support/scratch_folder.h"
#include "tests/terra/terra_fixtures.h"

namespace skyloom {
namespace {

// The exit status is left at -1 whenever terra did not end through a normal exit, such as when a
// signal killed it, and no case below expects -1.
struct TerraRun {
  int exitStatus = -1;
  std::string errors;  // what terra wrote on stderr
};

// Single-quotes text for the shell and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and the shell reads the path back unchanged.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the built terra with `arguments` in `folder`, as the command file does.
TerraRun RunTerra(const std::filesystem::path& folder, const std::string& arguments) {
  // stderr is captured in a scratch folder of its own, so the folder under test gains no file and
  // the listing checks in BadInputLeavesEveryFileAlone stay exact.
  testing::ScratchFolder errorsFolder;
  // The arguments are not quoted, so the shell splits them at spaces just as a typed command
  // would; stdout is thrown away.
  const std::string command = "cd " + Quoted(folder.string()) + " && " +
                              Quoted(std::string(SKYLOOM_BIN_DIR) + "/terra") + " " + arguments +
                              " >/dev/null 2>" + Quoted((errorsFolder / "stderr").string());
  TerraRun run;
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, so it is decoded with the wait macros.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = errorsFolder.Read("stderr");
  return run;
}

// Keeps only the top-level names in a set, so order does not matter; comparing two listings shows
// whether any file was created or removed.
std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The 640 x 480 map Skyloom writes, in its own layout: all values on one line.
std::string SkyloomPgm(const HeightMap& map) {
  // The header lines are followed by all 307200 values on a single line, separated by spaces, with
  // a trailing space and one final LF.
  std::string text = "P2\n640 480\n255\n";
  for (const std::uint16_t value : map.values) text += std::to_string(value) + " ";
  return text + "\n";
}

TEST(TerraProgramTest, SkyloomReadsWhatTerraWrites) {
  testing::ScratchFolder folder;
  const HeightMap map = testing::HillMap(640, 480, 7);
  folder.Write("temp.pgm", SkyloomPgm(map));

  // The run asks for 1000 points and one output, temp.obj, of type obj.
  const TerraRun run = RunTerra(folder.path(), "-p 1000 -o temp.obj obj temp.pgm");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::string obj = folder.Read("temp.obj");
  ASSERT_FALSE(obj.empty());
  ASSERT_EQ(obj.back(), '\n');

  // Count the records by hand and compare with what the reader puts into the tables.
  std::istringstream lines(obj);
  std::string line;
  std::vector<std::pair<int, int>> points;
  int faces = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string marker;
    int x = 0, y = 0, z = 0;
    // Only v and f lines may appear; only x and y are kept for the vertices, and an f line adds 1
    // through the bool on the next lines.
    fields >> marker >> x >> y >> z;
    ASSERT_TRUE(marker == "v" || marker == "f") << line;
    if (marker == "v") points.emplace_back(x, y);
    faces += marker == "f";
  }
  EXPECT_EQ(points.size(), 1000u);

  // ReadMeshFile is given the folder rather than a file; its result is then read through Mesh().
  const Status read = ReadMeshFile(folder.path());
  ASSERT_TRUE(read.ok()) << read.message();
  const MeshTables& mesh = Mesh();
  ASSERT_EQ(mesh.vertexCount, 1000);
  ASSERT_EQ(mesh.faceCount, faces);
  // The tables start at row 1: row k holds the k-th v line, which is points[k - 1].
  for (int k = 1; k <= mesh.vertexCount; ++k) {
    ASSERT_EQ(mesh.VertexTable[k][kChannelX], points[k - 1].first);
    ASSERT_EQ(mesh.VertexTable[k][kChannelY], points[k - 1].second);
  }
  // Every face counter-clockwise on the picture, and together they cover the grid.
  std::int64_t twiceArea = 0;
  for (int j = 1; j <= mesh.faceCount; ++j) {
    GridPoint corner[3];
    for (int i = 0; i < 3; ++i) {
      // Each index is range-checked before it is used to index VertexTable.
      const int v = mesh.FaceTable[j][i];
      ASSERT_GE(v, 1);
      ASSERT_LE(v, mesh.vertexCount);
      corner[i] = {mesh.VertexTable[v][kChannelX], mesh.VertexTable[v][kChannelY]};
    }
    // Turn's value is summed as twice the triangle's area, and a positive value is what this test
    // counts as counter-clockwise.
    const std::int64_t turn = Turn(corner[0], corner[1], corner[2]);
    ASSERT_GT(turn, 0) << "face " << j;
    twiceArea += turn;
  }
  // The corners run from 0 to 639 and 0 to 479, so full coverage gives 2 * 639 * 479 = 612162.
  EXPECT_EQ(twiceArea, 2 * 639 * 479);
}

TEST(TerraProgramTest, SameMapGivesTheSameBytesFromEitherForm) {
  testing::ScratchFolder folder;
  const HeightMap map = testing::NoiseMap(200, 150, 15, 3);  // few levels: many equal errors
  folder.Write("plain.pgm", testing::PlainPgm(map));
  folder.Write("binary.pgm", testing::BinaryPgm(map));
  // Across the three runs the options come before, around and after the input, and the count is
  // given as 3000.7; all three must match byte for byte, so the fraction is dropped.
  ASSERT_EQ(RunTerra(folder.path(), "-p 3000 -o a.obj obj plain.pgm").exitStatus, 0);
  ASSERT_EQ(RunTerra(folder.path(), "-o b.obj obj -p 3000 plain.pgm").exitStatus, 0);
  ASSERT_EQ(RunTerra(folder.path(), "binary.pgm -p 3000.7 -o c.obj obj").exitStatus, 0);
  const std::string first = folder.Read("a.obj");
  // Only v lines contain the letter v, so counting that character counts the vertices.
  EXPECT_EQ(std::count(first.begin(), first.end(), 'v'), 3000);
  EXPECT_EQ(folder.Read("b.obj"), first);
  EXPECT_EQ(folder.Read("c.obj"), first);
}

TEST(TerraProgramTest, AllBlackGivesTheCornersAndTwoTriangles) {
  testing::ScratchFolder folder;
  // Every value is 0, so the map is flat.
  folder.Write("temp.pgm", SkyloomPgm(testing::MakeMap(640, 480, 255, [](int, int) { return 0; })));
  ASSERT_EQ(RunTerra(folder.path(), "-p 1000 -o temp.obj obj temp.pgm").exitStatus, 0);
  // A flat map needs only its four corners even with -p 1000; the two faces each have twice-area
  // 639 * 479.
  EXPECT_EQ(folder.Read("temp.obj"),
            "v 0 0 0\nv 639 0 0\nv 639 479 0\nv 0 479 0\nf 1 4 3\nf 1 3 2\n");
}

TEST(TerraProgramTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  testing::ScratchFolder folder;
  for (const std::string option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    // Unlike RunTerra, this runs without cd and keeps stdout in its own file, so both streams can
    // be checked separately.
    const std::string command = Quoted(std::string(SKYLOOM_BIN_DIR) + "/terra") + " " + option +
                                " >" + Quoted((folder / "out").string()) + " 2>" +
                                Quoted((folder / "err").string());
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(folder.Read("err"), "");
    const std::string out = folder.Read("out");
    if (option == "--version") {
      EXPECT_EQ(out, std::string("terra ") + SKYLOOM_VERSION + "\n");
    } else {
      // The help output is kUsage, one LF, then kHelp exactly as stored.
      EXPECT_EQ(out, std::string(kUsage) + "\n" + kHelp);
    }
  }
}

TEST(TerraProgramTest, BadInputLeavesEveryFileAlone) {
  struct Case {
    const char* name;
    std::string map;  // temp.pgm's bytes; empty: no temp.pgm
    std::string arguments;
    int exitStatus;
    std::string message;  // stderr is exactly "terra: " + message + LF
  };
  // This usage suffix follows every message that exits with status 2.
  const std::string usage =
      std::string(" (usage: terra [-p POINTS] [-e ERROR] [-o FILE obj]... ") + "[--stats] INPUT)";
  // A valid 3 x 3 map with maximum 9, used where the fault is in the arguments rather than the
  // file.
  const std::string good = "P2\n3 3\n9\n1 2 3 4 5 6 7 8 9\n";
  // Faults in the file or its contents exit with 1, faults in the command line with 2; the absurd
  // size has both sides within 2 to 16384 but 268435456 points, over the 67108864 limit.
  const Case cases[] = {
      {"not a pgm", "GIF89a", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: not a PGM or PPM file (it must start with P2, P3, P5 or P6)"},
      {"truncated", "P2\n640 480\n255\n1 2 3 ", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: the data is truncated: the file is too short for 640 x 480 values"},
      {"size 0", "P2\n0 480\n255\n", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: the size 0 x 480 is not supported (each side 2 to 16384, at most 67108864 "
       "points)"},
      {"size 1", "P2\n1 3\n255\n1 2 3\n", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: the size 1 x 3 is not supported (each side 2 to 16384, at most 67108864 "
       "points)"},
      {"absurd size", "P5\n16384 16384\n255\n", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: the size 16384 x 16384 is not supported (each side 2 to 16384, at most "
       "67108864 points)"},
      {"maximum 0", "P2\n2 2\n0\n0 0 0 0\n", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: the maximum value 0 is outside 1 to 65535"},
      {"maximum over 65535", "P2\n2 2\n70000\n0 0 0 0\n", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: the maximum value 70000 is outside 1 to 65535"},
      {"value above maximum", "P2\n2 2\n9\n0 10 0 0\n", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: value 2 (row 0, column 1) exceeds the maximum 9"},
      {"missing input", "", "-p 1000 -o temp.obj obj temp.pgm", 1,
       "temp.pgm: cannot open: No such file or directory"},
      {"unknown option", good, "-p 1000 -x -o temp.obj obj temp.pgm", 2,
       "unknown option '-x'" + usage},
      {"missing argument", good, "-o temp.obj obj temp.pgm -p", 2, "-p needs a number" + usage},
      {"missing type", good, "temp.pgm -o temp.obj", 2, "-o needs a file name and a type" + usage},
      {"bad number", good, "-p lots -o temp.obj obj temp.pgm", 2,
       "-p: 'lots' is not a number" + usage},
      {"no input", good, "-p 1000 -o temp.obj obj", 2, "no input file given" + usage},
      {"output folder missing", good, "-p 10 -o none/temp.obj obj temp.pgm", 1,
       "none/temp.obj: cannot create: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchFolder folder;
    // An empty map means temp.pgm is not written at all, which produces the missing-input case.
    if (!c.map.empty()) folder.Write("temp.pgm", c.map);
    // A stale temp.obj is written in every case, so any truncation or partial write by terra would
    // change it.
    folder.Write("temp.obj", "v 1 2 3\nf 1 1 1\n");
    // The listing is taken after both files are written, so it includes them.
    const std::set<std::string> before = Listing(folder.path());

    const TerraRun run = RunTerra(folder.path(), c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    // The message must match exactly, including the "terra: " prefix and exactly one trailing LF.
    EXPECT_EQ(run.errors, "terra: " + c.message + "\n");
    EXPECT_EQ(folder.Read("temp.obj"), "v 1 2 3\nf 1 1 1\n");
    EXPECT_EQ(Listing(folder.path()), before);
  }
}

}  // namespace
}  // namespace skyloom
