// BTG layout checked against byte fixtures written out by hand, and how a save replaces a file.
#include "btg/btg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "platform/safe_save.h"
#include "tests/support/bytes.h"
#include "tests/support/file_limits.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_file_system.h"

namespace skyloom {
namespace {

using testing::Hex;
using testing::ScratchFolder;

// Builds the 64-byte header from a fixed byte text, with the two counts spliced in as four-byte
// words. Then come the 24 zero bytes of the gap: 88 bytes in all before the first vertex.
std::string Header(const char* vertexCount, const char* polygonCount) {
  return Hex(std::string("00 06 00 00 |") + vertexCount + "| 00 00 00 00 |" + polygonCount +
             "| c8 00 00 00 | c8 00 00 00 | 00 00 00 3f | 80 02 00 00 | e0 01 00 00"
             "| 00 00 00 00 00 00 00 00 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00"
             "| ff 00 00 00") +
         std::string(24, '\0');
}

// The trailer every file here ends with: 56 bytes, the same whatever the mesh.
const std::string kTrailer =
    Hex("00 00 00 00 00 00 00 00 | 00 00 00 00 00 00 59 40 | 00 00 00 00 00 00 59 40"
        "| 64 00 00 00 | 64 00 00 00 | 64 00 00 00 | 64 00 00 00"
        "| 64 00 00 00 | 64 00 00 00 | 64 00 00 00 | 64 00 00 00");

// Three vertices (12, 34) (0, 0) (639, 479) and the face 1, 2, 3.
void MakeTriangleMesh() {
  // Clears first, so no vertex or face of an earlier case stays in the tables.
  ClearMesh();
  AddVertex(12, 34);
  AddVertex(0, 0);
  AddVertex(639, 479);
  ColorVertex(1, 10, 20, 30);
  ColorVertex(2, 0, 0, 0);
  ColorVertex(3, 255, 128, 4);
  AddTriangle(1, 2, 3);
}

// 88 bytes of header and gap, three 40-byte vertex records, one 12-byte face and the 56-byte
// trailer: 88 + 120 + 12 + 56 = 276. The face's corners appear as 0, 1, 2 for AddTriangle's 1, 2,
// 3.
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
  // SystemOutputFiles saves to the real disk, so the bytes are read back from the file itself.
  ASSERT_TRUE(WriteBtgFile(folder / "mesh.BTG", CopyMeshTables(), SystemOutputFiles()).ok());
  EXPECT_EQ(folder.Read("mesh.BTG"), kTriangleFile);
}

// A save that keeps what it was given and answers as told, as a test may stand in for the system.
class FakeOutputFiles : public OutputFiles {
 public:
  // `answer` is what every call to Save returns, whatever it was given.
  explicit FakeOutputFiles(Status answer) : answer_(std::move(answer)) {}
  // Copies the bytes into an owned string, so they can be checked after the call returns.
  Status Save(const std::filesystem::path& path, std::string_view bytes) override {
    saved.emplace_back(path, std::string(bytes));
    return answer_;
  }
  // Each call in order, as (path, bytes).
  std::vector<std::pair<std::filesystem::path, std::string>> saved;

 private:
  Status answer_;
};

TEST(BtgWriterTest, HandsTheFileToTheSaveItIsGivenAndReportsItsAnswer) {
  MakeTriangleMesh();
  // A success and a failure: the writer must pass either back unchanged, message included.
  for (const Status& answer : {Status::Ok(), Status::Error("out/mesh.BTG: No space left")}) {
    SCOPED_TRACE(answer.message());
    FakeOutputFiles files(answer);
    const Status status = WriteBtgFile("out/mesh.BTG", CopyMeshTables(), files);
    EXPECT_EQ(status.ok(), answer.ok());
    EXPECT_EQ(status.message(), answer.message());
    // Exactly one save per write, with the path as given and the whole file in a single piece.
    ASSERT_EQ(files.saved.size(), 1u);
    EXPECT_EQ(files.saved[0].first, "out/mesh.BTG");
    EXPECT_EQ(files.saved[0].second, kTriangleFile);
  }
}

TEST(BtgWriterTest, NoVerticesAndOneFaceGive156Bytes) {
  ScratchFolder folder;
  ClearMesh();
  // Corners 1, 2 and 3 name vertices that do not exist. The writer writes the face anyway, with no
  // vertex records between the header and it.
  AddTriangle(1, 2, 3);
  const std::string expected = Header("00 00 00 00", "01 00 00 00") +
                               Hex("00 00 00 00 | 01 00 00 00 | 02 00 00 00") + kTrailer;
  // 88 + 12 + 56 = 156.
  ASSERT_EQ(expected.size(), 156u);
  ASSERT_TRUE(WriteBtgFile(folder / "empty", CopyMeshTables(), SystemOutputFiles()).ok());
  EXPECT_EQ(folder.Read("empty"), expected);
}

TEST(BtgWriterTest, SavingOverLongerFileLeavesOnlyTheNewBytesAndChangesNoTable) {
  ScratchFolder folder;
  // 5000 bytes, far more than the 276 the mesh needs, so any old bytes kept past the new end would
  // show.
  folder.Write("mesh.BTG", std::string(5000, 'x'));
  MakeTriangleMesh();
  ASSERT_TRUE(WriteBtgFile(folder / "mesh.BTG", CopyMeshTables(), SystemOutputFiles()).ok());
  // A second write of the same tables must give the same bytes, showing the first write changed
  // nothing it reads.
  ASSERT_TRUE(WriteBtgFile(folder / "copy.BTG", CopyMeshTables(), SystemOutputFiles()).ok());
  EXPECT_EQ(folder.Read("mesh.BTG"), kTriangleFile);
  EXPECT_EQ(folder.Read("copy.BTG"), kTriangleFile);
  EXPECT_EQ(Mesh().vertexCount, 3);
  EXPECT_EQ(Mesh().faceCount, 1);
  // Face 1's third corner still names vertex 3.
  EXPECT_EQ(Mesh().FaceTable[1][2], 3);
}

// The names in `folder`, sorted, so that a temporary left behind shows.
std::vector<std::string> Names(const ScratchFolder& folder) {
  std::vector<std::string> names;
  // Directory order is unspecified, hence the sort below.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// More vertices than the C library buffers, so that a write fails before the close does.
void MakeLargeMesh() {
  ClearMesh();
  // 300 vertices of 40 bytes each make 12000 bytes, well past the 4096-byte limit of the case that
  // uses this mesh.
  for (int k = 0; k < 300; ++k) AddVertex(k, k);
  AddTriangle(1, 2, 3);
}

// Saving over what is already there: what the save must replace, keep or create.
struct Replacement {
  const char* what;
  std::function<void(const ScratchFolder&)> arrange;
  std::string saveAs;
  std::string holdsTheMesh;                  // the file that must hold the new bytes afterwards
  std::vector<std::string> namesAfterwards;  // the folder afterwards: nothing left behind
  // By default this checks nothing beyond holdsTheMesh and namesAfterwards.
  std::function<void(const ScratchFolder&)> check = [](const ScratchFolder&) {};
};

// 251 + 4 = 255 bytes.
const std::string kLongName = std::string(251, 'n') + ".BTG";  // 255 bytes, the longest name

TEST(BtgWriterTest, ReplacesTheNamedFileAsAUserExpects) {
  namespace fs = std::filesystem;
  const Replacement cases[] = {
      {"a symbolic link: its file is replaced, the link stays",
       [](const ScratchFolder& f) {
         // Longer than the new file, so the replaced file must not keep old bytes past the new
         // end.
         f.Write("real.BTG", std::string(5000, 'x'));
         fs::create_symlink("real.BTG", f / "link.BTG");
       },
       "link.BTG",
       "real.BTG",
       {"link.BTG", "real.BTG"},
       [](const ScratchFolder& f) {
         EXPECT_TRUE(fs::is_symlink(f / "link.BTG"));
         EXPECT_EQ(fs::read_symlink(f / "link.BTG"), "real.BTG");
       }},
      {"a link to a link in another folder, then to a file not there yet",
       [](const ScratchFolder& f) {
         fs::create_directory(f / "sub");
         fs::create_symlink("sub/hop", f / "link.BTG");
         // link.BTG leads to sub/hop, which leads to new.BTG relative to sub. The file is made as
         // sub/new.BTG, and both links stay.
         fs::create_symlink("new.BTG", f / "sub" / "hop");
       },
       "link.BTG",
       "sub/new.BTG",
       {"link.BTG", "sub"},
       [](const ScratchFolder& f) { EXPECT_TRUE(fs::is_symlink(f / "sub" / "hop")); }},
      {"the replaced file's permission bits",
       [](const ScratchFolder& f) {
         f.Write("mesh.BTG", "old");
         // An unusual mix of bits, so the bits a new file gets by default could not match by
         // chance.
         fs::permissions(f / "mesh.BTG", fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_exec);
       },
       "mesh.BTG",
       "mesh.BTG",
       {"mesh.BTG"},
       [](const ScratchFolder& f) {
         EXPECT_EQ(fs::status(f / "mesh.BTG").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                       fs::perms::others_exec);
       }},
      {"a name as long as the file system allows",
       [](const ScratchFolder& f) { f.Write(kLongName, "old"); },
       kLongName,
       kLongName,
       {kLongName}},
      {"files and links where the temporary would go are left alone",
       [](const ScratchFolder& f) {
         f.Write("victim", "victim");
         fs::create_symlink("victim", f / ".skyloom-save-0.tmp");
         // One name is a link to another file and the other someone else's file. The save must
         // write through neither, remove neither, and leave no name of its own.
         f.Write(".skyloom-save-1.tmp", "someone else's");
       },
       "mesh.BTG",
       "mesh.BTG",
       {".skyloom-save-0.tmp", ".skyloom-save-1.tmp", "mesh.BTG", "victim"},
       [](const ScratchFolder& f) {
         EXPECT_EQ(f.Read("victim"), "victim");
         EXPECT_EQ(f.Read(".skyloom-save-1.tmp"), "someone else's");
       }},
  };
  for (const Replacement& replacement : cases) {
    SCOPED_TRACE(replacement.what);
    ScratchFolder folder;
    replacement.arrange(folder);
    MakeTriangleMesh();
    const Status status =
        WriteBtgFile(folder / replacement.saveAs, CopyMeshTables(), SystemOutputFiles());
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(folder.Read(replacement.holdsTheMesh), kTriangleFile);
    // No temporary is left beside the saved file.
    EXPECT_EQ(Names(folder), replacement.namesAfterwards);
    replacement.check(folder);
  }
}

// `text` as a regular expression that matches it literally, except that "{folder}" stands for
// `folder` and "{temporary}" for a save's temporary file in it.
std::string MessagePattern(const std::string& text, const std::filesystem::path& folder) {
  // Escapes every regex special character, so paths and message text match exactly as written.
  auto literally = [](const std::string& part) {
    return std::regex_replace(part, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  };
  std::string pattern;
  std::size_t at = 0;
  // Each {...} becomes the folder path, and {temporary} adds the temporary name after it. So "in
  // {folder} ({temporary})" matches the folder, then in brackets the folder followed by
  // /.skyloom-save-<digits>-<ten letters or digits>.tmp.
  for (std::size_t open; (open = text.find('{', at)) != std::string::npos;) {
    const std::size_t close = text.find('}', open);
    pattern += literally(text.substr(at, open - at)) + literally(folder.string());
    // Any other placeholder, such as {folder}, stands for the folder alone.
    if (text.compare(open, close - open + 1, "{temporary}") == 0) {
      pattern += R"(/\.skyloom-save-[0-9]+-[A-Za-z0-9]{10}\.tmp)";
    }
    at = close + 1;
  }
  return pattern + literally(text.substr(at));
}

// A save that cannot be done: the reason the user reads, the old file whole, nothing left behind.
struct FailedSave {
  const char* what;
  std::function<void(const ScratchFolder&)> arrange;
  std::string saveAs;
  std::string reason;  // "{temporary}" stands for the save's temporary file in the folder
  // Most cases use the 276-byte triangle. The 4096-byte limit case uses the larger mesh so that
  // the limit is reached during the writes.
  std::function<void()> makeMesh = MakeTriangleMesh;
  // A limit on the size of any file written, in bytes; 0 for none.
  rlim_t fileSizeLimit = 0;
};

TEST(BtgWriterTest, AFailedSaveSaysWhyAndLeavesTheOldFileWhole) {
  namespace fs = std::filesystem;
  const FailedSave cases[] = {
      {"a read-only file",
       [](const ScratchFolder& f) { fs::permissions(f / "mesh.BTG", fs::perms::owner_read); },
       "mesh.BTG", "Permission denied"},
      {"a read-only folder",
       [](const ScratchFolder& f) {
         // The folder can be listed and entered but not written, so no temporary can be made in
         // it, whether or not the target already exists.
         fs::permissions(f.path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       "mesh.BTG", "cannot create a temporary file in {folder} ({temporary}): Permission denied"},
      {"a new file in a read-only folder",
       [](const ScratchFolder& f) {
         fs::permissions(f.path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       "other.BTG", "cannot create a temporary file in {folder} ({temporary}): Permission denied"},
      {"a file-size limit reached while writing", [](const ScratchFolder&) {}, "mesh.BTG",
       "cannot write the temporary file {temporary}: File too large", MakeLargeMesh, 4096},
      {"a file-size limit reached within a small file", [](const ScratchFolder&) {}, "mesh.BTG",
       "cannot write the temporary file {temporary}: File too large", MakeTriangleMesh, 200},
      {"a folder in the way", [](const ScratchFolder& f) { fs::create_directory(f / "taken.BTG"); },
       "taken.BTG", "Is a directory"},
      {"a folder that does not exist", [](const ScratchFolder&) {}, "missing/mesh.BTG",
       "No such file or directory"},
      {"links in a circle",
       [](const ScratchFolder& f) {
         fs::create_symlink("b.BTG", f / "a.BTG");
         fs::create_symlink("a.BTG", f / "b.BTG");
       },
       "a.BTG", "Too many levels of symbolic links"},
  };
  for (const FailedSave& failure : cases) {
    SCOPED_TRACE(failure.what);
    ScratchFolder folder;
    // Every case starts from an existing mesh.BTG holding "old", so each one checks that a failure
    // keeps it whole.
    folder.Write("mesh.BTG", "old");
    failure.arrange(folder);
    // Taken after the arrangement, so the only thing compared is whether the failed save left a
    // new name.
    const std::vector<std::string> namesBefore = Names(folder);
    failure.makeMesh();
    Status status = Status::Ok();
    {
      // The permission and size limits are held only around the save, so the checks below read the
      // folder without them.
      testing::PermissionsObeyed obeyed;
      std::optional<testing::FileSizeLimit> limit;
      // The 200-byte limit stops even the 276-byte triangle file part way through.
      if (failure.fileSizeLimit != 0) limit.emplace(failure.fileSizeLimit);
      status = WriteBtgFile(folder / failure.saveAs, CopyMeshTables(), SystemOutputFiles());
    }
    ASSERT_FALSE(status.ok());
    // The whole message must match: the path as given, a colon, then the reason.
    const std::string expected =
        MessagePattern((folder / failure.saveAs).string() + ": " + failure.reason, folder.path());
    EXPECT_TRUE(std::regex_match(status.message(), std::regex(expected))) << status.message();
    EXPECT_EQ(folder.Read("mesh.BTG"), "old");
    EXPECT_EQ(Names(folder), namesBefore);
  }
}

// A full disk: the small file is held in the library's buffer until the close, which finds no
// room; the save fails and the old file stays whole, with no temporary file beside it.
TEST(BtgWriterTest, AFullDiskFailsTheSaveWhenOnlyTheCloseFindsIt) {
  // A 64 KiB tmpfs that can be filled. Where none can be mounted, the case is skipped rather than
  // failed.
  const testing::SmallFileSystem disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to fill: " << disk.reason();
  {
    // Written and closed in its own scope, before the disk is filled.
    std::ofstream old(disk / "mesh.BTG", std::ios::binary);
    old << "old";
  }
  // Filling leaves a file named filler that takes the remaining room, as the expected names below
  // show.
  disk.Fill();
  MakeTriangleMesh();
  const Status status = WriteBtgFile(disk / "mesh.BTG", CopyMeshTables(), SystemOutputFiles());
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.message().starts_with((disk / "mesh.BTG").string() + ": "))
      << status.message();
  // The reason ends with the system's text for a full device.
  EXPECT_TRUE(status.message().ends_with(": No space left on device")) << status.message();
  EXPECT_EQ(ScratchFolder::ReadFile(disk / "mesh.BTG"), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the filler and the old file remain: the failed temporary is gone.
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "mesh.BTG"}));
}

}  // namespace
}  // namespace skyloom
