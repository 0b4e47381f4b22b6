// The OBJ text, byte for byte, and the atomic replacement of the target.
#include "terra/obj_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/terra/terra_fixtures.h"

namespace skyloom {
namespace {

// A 3 x 2 map with its four corners and one point:
//   v0 . v1        heights 10 11 12
//   v3 v4 v2               13 14 65535
const HeightMap kMap = testing::MakeMap(
    3, 2, 65535, [](int x, int y) { return x == 2 && y == 1 ? 65535 : 10 + 3 * y + x; });

TEST(ObjWriterTest, WritesVerticesThenOneBasedFaces) {
  testing::ScratchFolder folder;
  ASSERT_TRUE(
      WriteObjFile(folder / "out.obj", kMap, {0, 2, 5, 3, 4}, {0, 3, 4, 0, 4, 1, 1, 4, 2}).ok());
  EXPECT_EQ(folder.Read("out.obj"),
            "v 0 0 10\n"
            "v 2 0 12\n"
            "v 2 1 65535\n"
            "v 0 1 13\n"
            "v 1 1 14\n"
            "f 1 4 5\n"
            "f 1 5 2\n"
            "f 2 5 3\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file may remain";
}

TEST(ObjWriterTest, ReplacesAnOlderFileWhole) {
  testing::ScratchFolder folder;
  folder.Write("out.obj", std::string(5000, 'x'));
  ASSERT_TRUE(WriteObjFile(folder / "out.obj", kMap, {0, 2, 5, 3}, {0, 3, 2, 0, 2, 1}).ok());
  EXPECT_EQ(folder.Read("out.obj"),
            "v 0 0 10\nv 2 0 12\nv 2 1 65535\nv 0 1 13\nf 1 4 3\nf 1 3 2\n");
}

// Numbers of every length, at each length's first and last value: wide coordinates and heights
// in vertex lines, and vertex numbers up to six digits in face lines.
TEST(ObjWriterTest, WritesNumbersOfEveryLength) {
  const HeightMap wide = testing::MakeMap(10001, 2, 65535, [](int x, int y) {
    return y == 1 ? 99999 - 34464
                  : (x == 0     ? 0
                     : x == 9   ? 9
                     : x == 99  ? 99
                     : x == 999 ? 999
                                : 9999);
  });
  std::vector<std::int32_t> vertices(100'001, 0);
  vertices[0] = 0;
  vertices[1] = 9;
  vertices[2] = 99;
  vertices[3] = 999;
  vertices[4] = 10000 + 10001;
  const std::vector<std::int32_t> triangles = {0,   8,    9,    98,    99,    998,
                                               999, 9998, 9999, 99998, 99999, 100000};
  testing::ScratchFolder folder;
  ASSERT_TRUE(WriteObjFile(folder / "out.obj", wide, vertices, triangles).ok());
  const std::string text = folder.Read("out.obj");
  const std::string firstVertices = "v 0 0 0\nv 9 0 9\nv 99 0 99\nv 999 0 999\nv 10000 1 65535\n";
  EXPECT_EQ(text.substr(0, firstVertices.size()), firstVertices);
  const std::string faces =
      "f 1 9 10\n"
      "f 99 100 999\n"
      "f 1000 9999 10000\n"
      "f 99999 100000 100001\n";
  ASSERT_GE(text.size(), faces.size());
  EXPECT_EQ(text.substr(text.size() - faces.size()), faces);
}

TEST(ObjWriterTest, FailureLeavesNoFileBehind) {
  testing::ScratchFolder folder;
  const Status missingFolder =
      WriteObjFile(folder / "none" / "out.obj", kMap, {0, 2, 5, 3}, {0, 3, 2, 0, 2, 1});
  ASSERT_FALSE(missingFolder.ok());
  EXPECT_EQ(missingFolder.message(),
            (folder / "none" / "out.obj").string() + ": cannot create: No such file or directory");

  // A folder in the target's place cannot be replaced; the temporary file is removed again.
  std::filesystem::create_directory(folder / "taken.obj");
  const Status taken = WriteObjFile(folder / "taken.obj", kMap, {0, 2, 5, 3}, {0, 3, 2, 0, 2, 1});
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.message().rfind((folder / "taken.obj").string() + ": cannot write: ", 0), 0u)
      << taken.message();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace skyloom
