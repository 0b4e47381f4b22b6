// BTG reading: round trips with the writer, one table of damaged files, notes on foreign values.
#include "btg/btg_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "btg/btg_writer.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/btg_files.h"
#include "platform/safe_save.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ScratchFolder;

// Fills the tables through their own writers with a random coloured mesh, as Generate BTG leaves
// it: grid points, colours 0 or 4..255, corners within the vertices. The vertices go row after row
// and each face joins three of them in a row, so that the faces cover the grid about once or less,
// as a mesh made from a picture does.
void MakeRandomMesh(std::mt19937& random, int vertices, int faces) {
  // A new distribution is built on each call, so every draw comes only from `random`. With a fixed
  // seed, the meshes, and so every case that uses them, repeat from run to run.
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution(low, high)(random);
  };
  // Half the channels come out 0 and the others fall in 4..255, so the values 1, 2 and 3 never
  // appear in a colour.
  auto colour = [&] { return uniform(0, 1) == 0 ? 0 : uniform(4, 255); };
  // Points are kept as (y, x) so that sorting orders them by row, then by column within a row. The
  // same point may be drawn twice, and then two vertices share it.
  std::vector<std::pair<int, int>> points;  // (y, x)
  for (int k = 0; k < vertices; ++k) points.emplace_back(uniform(0, 479), uniform(0, 639));
  std::sort(points.begin(), points.end());
  ClearMesh();
  for (int k = 1; k <= vertices; ++k) {
    // Vertices are numbered from 1, and AddVertex takes x before y, hence `second` before `first`.
    AddVertex(points[k - 1].second, points[k - 1].first);
    ColorVertex(k, colour(), colour(), colour());
  }
  for (int j = 0; j < faces; ++j) {
    const int first = uniform(1, vertices);
    // Near the end the corners are clamped to the last vertex, so a face may name one vertex twice
    // or three times. With 3 vertices, first = 3 gives the face 3, 3, 3; with a single vertex,
    // every face is 1, 1, 1.
    AddTriangle(first, std::min(first + 1, vertices), std::min(first + 2, vertices));
  }
}

// Writes `value` over the four bytes at `offset`. The vector must already reach offset + 4, since
// nothing here grows it.
void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);  // the tests run on little-endian machines
}

// The same for an eight-byte double, as vertex coordinates and some trailer fields are stored.
void PutFloat64(Bytes& bytes, std::size_t offset, double value) {
  std::memcpy(bytes.data() + offset, &value, 8);
}

// Replaces whatever is at `path` with exactly `bytes`. The temporary stream is closed, and its
// contents flushed, at the end of the statement.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(BtgReaderTest, EveryWrittenMeshReadsBackAndWritesTheSameBytes) {
  std::mt19937 random(11);
  ScratchFolder folder;
  const struct {
    int vertices, faces;
  } sizes[] = {{3, 1}, {1, 5}, {17, 40}, {200, 390}, {kMaxVertices, kMaxFaces}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.vertices) + " vertices, " + std::to_string(size.faces) +
                 " faces");
    MakeRandomMesh(random, size.vertices, size.faces);
    // Taken before anything else reads the tables, to compare with what the decode gives back.
    const PlainMesh written = CopyMeshTables();
    ASSERT_TRUE(WriteBtgFile(folder / "mesh.BTG", CopyMeshTables(), SystemOutputFiles()).ok());
    // The same tables encoded in memory. The decode below and the re-encode after the open are
    // both checked against these bytes.
    const Bytes bytes = EncodeBtgFile(CopyMeshTables());

    // Read(Encode(mesh)) == mesh.
    BtgContents contents;
    ASSERT_TRUE(DecodeBtgFile(bytes, "mesh.BTG", &contents).ok());
    EXPECT_EQ(contents.mesh, written);
    EXPECT_TRUE(contents.notes.empty());
    EXPECT_EQ(contents.fileSize, bytes.size());

    // Encode(Read(bytes)) == bytes, after another mesh held the tables.
    MakeRandomMesh(random, 50, 60);
    ASSERT_TRUE(OpenBtgFile(folder / "mesh.BTG", &contents).ok());
    EXPECT_EQ(Mesh().vertexCount, size.vertices);
    EXPECT_EQ(Mesh().faceCount, size.faces);
    // A plain comparison, so a mismatch of these buffers reports only false rather than printing
    // every byte.
    EXPECT_TRUE(EncodeBtgFile(CopyMeshTables()) == bytes);
  }
}

// Three vertices and two polygons: 140 + 120 + 32 = 292 bytes; the vertices start at 88, the
// polygons at 208, the trailer at 236.
Bytes SmallFile() {
  ClearMesh();
  AddVertex(0, 0);
  AddVertex(639, 0);
  AddVertex(0, 479);
  // Colours 10/20/30, 20/40/60 and 30/60/90, all within 0..255. The second triangle names the same
  // corners in the opposite order.
  for (int k = 1; k <= 3; ++k) ColorVertex(k, 10 * k, 20 * k, 30 * k);
  AddTriangle(1, 2, 3);
  AddTriangle(3, 2, 1);
  return EncodeBtgFile(CopyMeshTables());
}

// Each case damages a fresh copy of SmallFile, so every message comes from that one damage alone.
TEST(BtgReaderTest, DamagedFilesAreRefusedByRecordAndLeaveTheMeshAsItWas) {
  using Damage = void (*)(Bytes&);
  const struct {
    const char* name;
    Damage damage;
    const char* message;
  } cases[] = {
      {"empty", [](Bytes& b) { b.clear(); },
       "header: the file is 0 bytes long, shorter than the 64-byte header"},
      {"inside header", [](Bytes& b) { b.resize(63); }, "header: the file is 63 bytes long"},
      {"at the gap", [](Bytes& b) { b.resize(64); },
       "the gap after the header is cut short: the file ends at byte 64, but vertexCount 3 and "
       "polygonCount 2 make a file of 292 bytes"},
      {"at vertex 1", [](Bytes& b) { b.resize(88); },
       "vertex 1 of 3 is cut short: the file ends at byte 88"},
      {"inside vertex 1", [](Bytes& b) { b.resize(100); }, "vertex 1 of 3 is cut short"},
      {"at vertex 3", [](Bytes& b) { b.resize(168); }, "vertex 3 of 3 is cut short"},
      {"at polygon 1", [](Bytes& b) { b.resize(208); }, "polygon 1 of 2 is cut short"},
      {"inside polygon 2", [](Bytes& b) { b.resize(230); }, "polygon 2 of 2 is cut short"},
      {"at the trailer", [](Bytes& b) { b.resize(236); },
       "trailer is cut short: the file ends at byte 236"},
      {"last byte missing", [](Bytes& b) { b.resize(291); }, "trailer is cut short"},
      {"a byte too many", [](Bytes& b) { b.push_back(0); },
       "header: vertexCount 3 and polygonCount 2 make a file of 292 bytes, but the file is 293 "
       "bytes long"},
      {"vertex count one more", [](Bytes& b) { PutInt32(b, 4, 4); },
       "trailer is cut short: the file ends at byte 292, but vertexCount 4 and polygonCount 2 make "
       "a file of 332 bytes"},
      {"negative vertex count", [](Bytes& b) { PutInt32(b, 4, -1); },
       "header: vertexCount -1 is outside 0..30000"},
      {"vertex count too large", [](Bytes& b) { PutInt32(b, 4, 30001); },
       "header: vertexCount 30001 is outside 0..30000"},
      {"no polygons", [](Bytes& b) { PutInt32(b, 12, 0); },
       "header: polygonCount 0 is outside 1..100000"},
      {"polygon count too large", [](Bytes& b) { PutInt32(b, 12, 100001); },
       "header: polygonCount 100001 is outside 1..100000"},
      {"corner past the vertices", [](Bytes& b) { PutInt32(b, 224 + 4, 3); },
       "polygon 2 of 2: corner 1 names vertex 3, but the file's vertices are numbered 0..2"},
      {"negative corner", [](Bytes& b) { PutInt32(b, 208, -1); },
       "polygon 1 of 2: corner 0 names vertex -1"},
      {"x not whole", [](Bytes& b) { PutFloat64(b, 88, 12.5); },
       "vertex 1 of 3: x 12.5 is not a whole grid point"},
      {"x not a number", [](Bytes& b) { PutFloat64(b, 88, std::nan("")); },
       "vertex 1 of 3: x nan is not a whole grid point"},
      {"x off the grid", [](Bytes& b) { PutFloat64(b, 128, 640); },
       "vertex 2 of 3: x 640 lies off the 640 x 480 grid (0..639)"},
      {"y off the grid", [](Bytes& b) { PutFloat64(b, 168 + 8, 480); },
       "vertex 3 of 3: y 480 lies off the 640 x 480 grid (0..479)"},
      {"y negative", [](Bytes& b) { PutFloat64(b, 88 + 8, -1); }, "vertex 1 of 3: y -1 lies off"},
      {"red above 255", [](Bytes& b) { PutInt32(b, 88 + 16, 256); },
       "vertex 1 of 3: red 256 is outside 0..255"},
      {"blue negative", [](Bytes& b) { PutInt32(b, 168 + 24, -1); },
       "vertex 3 of 3: blue -1 is outside 0..255"},
  };
  ScratchFolder folder;
  std::mt19937 random(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = SmallFile();
    // Offsets follow SmallFile: vertex k's record starts at 88 + 40 (k - 1), with x at +0, y at
    // +8, red at +16 and blue at +24. So raising vertexCount to 4 asks for 40 more bytes, 332 in
    // all.
    c.damage(bytes);
    WriteBytes(folder / "damaged.BTG", bytes);
    // Loads a random mesh that differs from SmallFile before the open. A reader that loaded part
    // of the file before refusing it would then show in the comparison below.
    MakeRandomMesh(random, 20, 30);
    const PlainMesh before = CopyMeshTables();

    BtgContents contents;
    // A note set beforehand must survive: a refused file neither adds notes nor clears them.
    contents.notes = {"untouched"};
    const Status status = OpenBtgFile(folder / "damaged.BTG", &contents);
    ASSERT_FALSE(status.ok());
    // The case text must follow the file name directly. The message may say more after it, which
    // the cases quoting only its start rely on.
    EXPECT_NE(status.message().find(std::string("damaged.BTG: ") + c.message), std::string::npos)
        << status.message();
    EXPECT_EQ(CopyMeshTables(), before);
    EXPECT_EQ(contents.notes, std::vector<std::string>{"untouched"});
  }
}

// A mesh of copies of a triangle over half the grid: up to 4 times the grid's area is read, more
// would take many times a picture's mesh to draw and is refused.
TEST(BtgReaderTest, PolygonsThatCoverTheGridManyTimesOverAreRefused) {
  // Each copy covers 639 * 479 / 2 of the grid's 640 * 480 points, just under half. 8 copies make
  // about 3.98 times and are read; 9 make about 4.48, printed as 4.5, and are refused. 100000, the
  // largest polygonCount the header allows, passes the range check and fails only on coverage.
  for (const int copies : {8, 9, 100000}) {
    SCOPED_TRACE(copies);
    ClearMesh();
    AddVertex(0, 0);
    AddVertex(639, 0);
    AddVertex(0, 479);
    for (int j = 0; j < copies; ++j) AddTriangle(1, 2, 3);
    BtgContents contents;
    const Status status = DecodeBtgFile(EncodeBtgFile(CopyMeshTables()), "many.BTG", &contents);
    if (copies == 8) {
      EXPECT_TRUE(status.ok()) << status.message();
      continue;
    }
    char times[32];
    // Computes the same ratio with one decimal, so the expected text follows the number of copies.
    std::snprintf(times, sizeof times, "%.1f", copies * 639.0 * 479.0 / 2 / (640 * 480));
    EXPECT_EQ(status.message(), std::string("many.BTG: the polygons cover the 640 x 480 grid ") +
                                    times +
                                    " times over, where a mesh made from a picture covers it once");
    // A refused file leaves no faces in `contents`.
    EXPECT_TRUE(contents.mesh.faces.empty());
  }
}

TEST(BtgReaderTest, EveryTruncationIsRefused) {
  const Bytes whole = SmallFile();
  // Covers every proper prefix, from the empty file up to the file less its last byte.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    BtgContents contents;
    const Status status = DecodeBtgFile(cut, "cut.BTG", &contents);
    EXPECT_FALSE(status.ok()) << length;
    // Below 64 bytes the header itself is incomplete. From 64 on, the message names whichever
    // record the cut falls in.
    EXPECT_NE(
        status.message().find(length < 64 ? "shorter than the 64-byte header" : "is cut short"),
        std::string::npos)
        << status.message();
  }
}

TEST(BtgReaderTest, MissingFileAndFolderAreRefused) {
  ScratchFolder folder;
  BtgContents contents;
  Status status = ReadBtgFile(folder / "none.BTG", &contents);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("none.BTG: cannot be read"), std::string::npos)
      << status.message();
  // A folder in place of the file is also refused; only the failure is checked, not its wording.
  status = ReadBtgFile(folder.path(), &contents);
  EXPECT_FALSE(status.ok());
}

// What is not a regular file is refused by its kind before it is opened: a named pipe without a
// writer would otherwise hold the read for ever.
TEST(BtgReaderTest, WhatIsNotARegularFileIsRefusedByItsKindUnread) {
  ScratchFolder folder;
  // A named pipe with no writer: opening it to read would wait, so its kind must be known before
  // any open.
  ASSERT_EQ(::mkfifo((folder / "pipe.BTG").c_str(), 0600), 0);
  // The link is followed, so its reason names the pipe it leads to rather than the link.
  std::filesystem::create_symlink(folder / "pipe.BTG", folder / "link.BTG");
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {(folder / "pipe.BTG").string(), "a named pipe, not a regular file"},
      {(folder / "link.BTG").string(), "a named pipe, not a regular file"},
      {"/dev/null", "a character device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    BtgContents contents;
    const Status status = ReadBtgFile(c.file, &contents);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), c.file + ": cannot be read: " + c.reason);
  }
}

TEST(BtgReaderTest, BtgFilesAreKnownByTheirNameOrTheirHeader) {
  ScratchFolder folder;
  const Bytes btg = SmallFile();
  Bytes otherGrid = btg;
  // Header offset 28 set to 320 makes these bytes fail the header test while everything else stays
  // as written.
  PutInt32(otherGrid, 28, 320);
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  const struct {
    const char* name;
    Bytes bytes;
    bool btg;
  } cases[] = {
      {"mesh.BTG", btg, true},          {"mesh", btg, true},
      {"mesh.png", btg, true},       // the header decides, whatever else the name says
      {"broken.btg", {1, 2}, true},  // the name alone: Open BTG then says what is wrong
      {"other-grid", otherGrid, false}, {"header-cut", Bytes(btg.begin(), btg.begin() + 63), false},
      {"picture.png", png, false},      {"picture", png, false},
  };
  // The ending is matched regardless of case: .BTG, .btg and .Btg all count, even for a file that
  // is broken or missing.
  for (const auto& [name, bytes, expected] : cases) {
    WriteBytes(folder / name, bytes);
    EXPECT_EQ(LooksLikeBtgFile(folder / name), expected) << name;
  }
  EXPECT_TRUE(LooksLikeBtgFile(folder / "missing.Btg"));
  // With no file and no BTG ending there is nothing to go by, so the answer is no.
  EXPECT_FALSE(LooksLikeBtgFile(folder / "missing"));
  // A folder is not taken as a BTG file.
  EXPECT_FALSE(LooksLikeBtgFile(folder.path()));
}

// Each change breaks no rule of the reader, so the file still opens. Each change gives one note,
// in the order of the file.
TEST(BtgReaderTest, ForeignFixedValuesAreNotedAndSavedAsSkyloomWritesThem) {
  const Bytes clean = SmallFile();
  Bytes foreign = clean;
  PutInt32(foreign, 16, 100);  // header word 16
  float half = 1.0f;
  std::memcpy(foreign.data() + 24, &half, 4);  // header float 24
  foreign[40] = 1;                             // header bytes 36..47
  foreign[70] = 2;                             // the gap
  PutFloat64(foreign, 88, -0.0);               // vertex 1 x, read as 0
  PutInt32(foreign, 88 + 28, 0);               // vertex 1 word 28
  // One record with word 28 at 0 and another with word 32 at 7 count as two records, reported in a
  // single note.
  PutInt32(foreign, 128 + 32, 7);              // vertex 2 word 32
  foreign[168 + 37] = 3;                       // vertex 3 bytes 36..39
  foreign[208 + 13] = 4;                       // polygon 1 bytes 12..15
  PutFloat64(foreign, 236 + 16, 50.0);         // trailer double 16
  PutInt32(foreign, 236 + 52, 0);              // trailer word 52

  ScratchFolder folder;
  WriteBytes(folder / "foreign.BTG", foreign);
  BtgContents contents;
  ASSERT_TRUE(OpenBtgFile(folder / "foreign.BTG", &contents).ok());
  EXPECT_EQ(contents.notes,
            (std::vector<std::string>{
                "header offset 16 holds 100 where Skyloom writes 200",
                "header offset 24 holds 1 where Skyloom writes 0.5",
                "header bytes 36 to 47 are not all zero",
                "bytes 64 to 87 after the header are not all zero",
                "1 of 3 vertex records store a coordinate as -0, which is saved as 0",
                "2 of 3 vertex records hold other values than 255 at offsets 28 and 32",
                "1 of 3 vertex records have bytes 36 to 39 not all zero",
                "1 of 2 polygon records have bytes 12 to 15 not all zero",
                "trailer offset 16 holds 50 where Skyloom writes 100",
                "trailer offset 52 holds 0 where Skyloom writes 100",
            }));
  // Saving the opened tables writes Skyloom's own values, so none of the foreign ones survives the
  // round trip.
  EXPECT_TRUE(EncodeBtgFile(CopyMeshTables()) == clean);
}

}  // namespace
}  // namespace skyloom
