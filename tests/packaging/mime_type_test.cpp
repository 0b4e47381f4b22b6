// The BTG file type as a desktop's MIME database learns it from the installed XML: the files
// Skyloom writes are known by their name and, without one, by their first bytes; other files keep
// their own types.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mesh/mesh_tables.h"
#include "pipeline/btg_files.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

constexpr const char* kBtgType = "application/x-vantor-btg";

TEST(MimeTypeTest, BtgFilesAreKnownByNameAndByHeader) {
  // The database made from the built XML alone, searched before the system's.
  ScratchFolder data;
  std::filesystem::create_directories(data / "mime" / "packages");
  for (const auto& entry : std::filesystem::directory_iterator(SKYLOOM_PACKAGING_DIR)) {
    if (entry.path().extension() == ".xml" &&
        entry.path().filename().string().find("metainfo") == std::string::npos) {
      std::filesystem::copy_file(entry.path(),
                                 data / "mime" / "packages" / entry.path().filename());
    }
  }
  ASSERT_EQ(
      QProcess::execute("update-mime-database", {QString::fromStdString((data / "mime").string())}),
      0);
  ::setenv("XDG_DATA_DIRS", ((data.path().string()) + ":/usr/share").c_str(), 1);

  // A BTG file as Skyloom saves it, and a PNG picture, each with and without a fitting name.
  ClearMesh();
  AddVertex(0, 0);
  AddVertex(639, 0);
  AddVertex(0, 479);
  for (int k = 1; k <= 3; ++k) ColorVertex(k, 90, 60, 30);
  AddTriangle(1, 2, 3);
  ScratchFolder files;
  ASSERT_TRUE(SaveBtgFile(files / "mesh.BTG").ok());
  ClearMesh();
  const std::string btg = files.Read("mesh.BTG");
  files.Write("mesh.btg", btg);
  files.Write("mesh", btg);
  std::string otherGrid = btg;
  otherGrid[28] = 0x40;  // another grid width: not a header Skyloom writes
  files.Write("other-grid", otherGrid);
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(24, '\0');
  files.Write("picture.png", png);
  files.Write("picture", png);

  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"mesh.BTG", kBtgType},   {"mesh.btg", kBtgType},
      {"mesh", kBtgType},       {"picture.png", "image/png"},
      {"picture", "image/png"}, {"other-grid", "application/octet-stream"},
  };
  QMimeDatabase database;
  for (const auto& [name, type] : cases) {
    const QMimeType found =
        database.mimeTypeForFile(QString::fromStdString((files / name).string()));
    EXPECT_EQ(found.name(), type) << name;
  }
  EXPECT_EQ(database.mimeTypeForName(kBtgType).comment(), "Vantor background mesh");
}

}  // namespace
}  // namespace skyloom
