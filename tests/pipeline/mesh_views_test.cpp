// The views' wording that both programs share, and the view files: which are written, and that a
// heat map needs a picture.
#include "pipeline/mesh_views.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::ScratchFolder;

TEST(SphereFiguresLine, TheSeamAndPolesLinesSideBySideAndEachHintThatApplies) {
  EXPECT_EQ(SphereFiguresLine({3.21, 41}, {12.5, 0}),
            "Seam: 3.21 levels mean, 41 largest    Poles: 12.5% top, 0.0% bottom");
  const SeamFigures seamLow{1, 10}, seamHigh{9, 10};
  const PoleFigures polesLow{1, 1}, polesHigh{1, 30};
  EXPECT_EQ(SphereHints(seamLow, polesLow), std::vector<std::string>{});
  EXPECT_EQ(SphereHints(seamHigh, polesLow), std::vector<std::string>{SeamHint(seamHigh)});
  EXPECT_EQ(SphereHints(seamLow, polesHigh), std::vector<std::string>{PolesHint(polesHigh)});
  EXPECT_EQ(SphereHints(seamHigh, polesHigh),
            (std::vector<std::string>{SeamHint(seamHigh), PolesHint(polesHigh)}));
  EXPECT_NE(SeamHint(seamHigh), PolesHint(polesHigh));
}

// Without a picture there is nothing to measure the errors against: no heat map, the other
// files written.
TEST(SaveViewFiles, AHeatMapNeedsAPicture) {
  const ScratchFolder folder;
  PlainMesh mesh;
  mesh.vertices = {{0, 0, 90, 90, 90}, {639, 0, 90, 90, 90}, {0, 479, 90, 90, 90}};
  mesh.faces = {{{0, 1, 2}}};
  const MeshFigures figures = MeasureMesh(mesh, nullptr);
  ViewFiles files;
  files.renderPng = (folder / "render.png").string();
  files.errorsPng = (folder / "errors.png").string();
  std::vector<std::string> saved;
  EXPECT_TRUE(SaveViewFiles(mesh, figures, nullptr, files, {}, &saved).ok());
  EXPECT_EQ(saved, std::vector<std::string>{"the render " + files.renderPng});
  EXPECT_FALSE(std::filesystem::exists(files.errorsPng));
}

}  // namespace
}  // namespace skyloom
