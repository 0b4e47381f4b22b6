// Shared by the quality tests: real pictures on the grid, and Generate BTG run for real (terra
// and waitmark.exe in a scratch folder) with the mesh tables' result as a plain mesh.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "mesh/color_map.h"
#include "mesh/plain_mesh.h"
#include "pipeline/mesh_commands.h"
#include "platform/command_file.h"
#include "platform/preview_raster.h"
#include "tests/support/scratch_folder.h"

namespace skyloom::testing {

// A built-in picture as the preview shows it (app/art/NAME).
inline PreviewRaster BuiltInPicture(const std::string& name) {
  return PreviewRaster(QImage(QString::fromStdString(SKYLOOM_SOURCE_DIR "/app/art/" + name)));
}

// Runs the real Generate BTG on `picture` in a scratch folder and returns the tables' mesh.
class RealPipeline {
 public:
  RealPipeline() {
    folder_.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "terra");
    folder_.CopyProgram(std::filesystem::path(SKYLOOM_BIN_DIR) / "waitmark.exe");
  }

  PlainMesh Generate(const PreviewRaster& picture, double target, MeshQuality quality) {
    const RunOutcome result = GenerateBtg(picture, {}, folder_.path(), target, SystemProcesses(),
                                          IfFolderBusy::kFail, quality);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    return CopyMeshTables();
  }

  const ScratchFolder& folder() const { return folder_; }

 private:
  ScratchFolder folder_;
};

}  // namespace skyloom::testing
