// BTG layout checked against byte fixtures written out by hand, and the atomic write.
#include "btg/btg_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "mesh/mesh_tables.h"
#include "tests/support/bytes.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::Hex;
using testing::ScratchFolder;


std::string Header(const char* vertexCount, const char* polygonCount) {
  return Hex(std::string("00 06 00 00 |") + vertexCount + "| 00 00 00 00 |" + polygonCount +
             "| c8 00 00 00 | c8 00 00 00 | 00 00 00 3f | 80 02 00 00 | e0 01 00 00"
             "| 00 00 00 00 00 00 00 00 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00"
             "| ff 00 00 00") +
         std::string(24, '\0');
}

const std::string kTrailer =
    Hex("00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 59 40 | 00 00 00 00 00 00 59 40"
        "| 64 00 00 00 | 64 00 00 00 | 64 00 00 00 | 64 00 00 00"
        "| 64 00 00 00 | 64 00 00 00 | 64 00 00 00 | 64 00 00 00");

// Three vertices (12, 34) (0, 0) (639, 479) and the face 1, 2, 3.
void MakeTriangleMesh() {
  ClearMesh();
  AddVertex(12, 34);
  AddVertex(0, 0);
  AddVertex(639, 479);
  ColorVertex(1, 10, 20, 30);
  ColorVertex(2, 0, 0, 0);
  ColorVertex(3, 255, 128, 4);
  AddTriangle(1, 2, 3);
}

const std::string kTriangleFile =
    Header("03 00 00 00", "01 00 00 00") +
    Hex("00 00 00 00 00 00 28 40 | 00 00 00 00 00 00 41 40 | 0a 00 00 00 | 14 00 00 00"
        "| 1e 00 00 00 | ff 00 00 00 | ff 00 00 00 | 00 00 00 00") +
    Hex("00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 00 | 00 00 00 00 | 00 00 00 00"
        "| 00 00 00 00 | ff 00 00 00 | ff 00 00 00 | 00 00 00 00") +
    Hex("00 00 00 00 00 f8 83 40 | 00 00 00 00 00 f0 7d 40 | ff 00 00 00 | 80 00 00 00"
        "| 04 00 00 00 | ff 00 00 00 | ff 00 00 00 | 00 00 00 00") +
    Hex("00 00 00 00 | 01 00 00 00 | 02 00 00 00") + kTrailer;

TEST(BtgWriterTest, ThreeVerticesAndOneFaceGive276BytesAsLaidOut) {
  ScratchFolder folder;
  MakeTriangleMesh();
  ASSERT_EQ(kTriangleFile.size(), 276u);
  ASSERT_TRUE(WriteBtgFile(folder / "mesh.BTG").ok());
  EXPECT_EQ(folder.Read("mesh.BTG"), kTriangleFile);
}

TEST(BtgWriterTest, NoVerticesAndOneFaceGive156Bytes) {
  ScratchFolder folder;
  ClearMesh();
  AddTriangle(1, 2, 3);
  const std::string expected = Header("00 00 00 00", "01 00 00 00") +
                               Hex("00 00 00 00 | 01 00 00 00 | 02 00 00 00") + kTrailer;
  ASSERT_EQ(expected.size(), 156u);
  ASSERT_TRUE(WriteBtgFile(folder / "empty").ok());
  EXPECT_EQ(folder.Read("empty"), expected);
}

TEST(BtgWriterTest, SavingOverLongerFileLeavesOnlyTheNewBytesAndChangesNoTable) {
  ScratchFolder folder;
  folder.Write("mesh.BTG", std::string(5000, 'x'));
  MakeTriangleMesh();
  ASSERT_TRUE(WriteBtgFile(folder / "mesh.BTG").ok());
  ASSERT_TRUE(WriteBtgFile(folder / "copy.BTG").ok());
  EXPECT_EQ(folder.Read("mesh.BTG"), kTriangleFile);
  EXPECT_EQ(folder.Read("copy.BTG"), kTriangleFile);
  EXPECT_EQ(Mesh().vertexCount, 3);
  EXPECT_EQ(Mesh().faceCount, 1);
  EXPECT_EQ(Mesh().FaceTable[1][2], 3);
}

TEST(BtgWriterTest, FailedSaveLeavesWhatWasThereAndNoTemporary) {
  ScratchFolder folder;
  MakeTriangleMesh();
  // A folder in the way of the rename: the write itself succeeds, the replacement fails.
  std::filesystem::create_directory(folder / "taken.BTG");
  folder.Write("taken.BTG/inside", "old");
  Status status = WriteBtgFile(folder / "taken.BTG");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("taken.BTG"), std::string::npos) << status.message();
  EXPECT_EQ(folder.Read("taken.BTG/inside"), "old");

  // A folder that does not exist: the temporary cannot even be created.
  status = WriteBtgFile(folder / "missing" / "mesh.BTG");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("No such file"), std::string::npos) << status.message();

  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "taken.BTG");
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace skyloom
