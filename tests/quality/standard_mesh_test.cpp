// The standard pipeline made in memory against the real one: the grid picture and the maps terra
// reads, the culling order, and the mesh of a real picture through terra and temp.obj.
#include "quality/standard_mesh.h"

#include <gtest/gtest.h>

#include "mesh/coloring.h"
#include "mesh/height_map.h"
#include "mesh/mesh_tables.h"
#include "quality/grid_mesher.h"
#include "tests/quality/quality_test_support.h"
#include "tests/support/scratch_folder.h"

namespace skyloom {
namespace {

using testing::BuiltInPicture;
using testing::RealPipeline;
using testing::ScratchFolder;

// A colour that differs from its neighbours' at every twip, so a sample taken one twip off shows.
class TwipColors : public ColorSource {
 public:
  ColorValue ColorAt(int twipX, int twipY) const override {
    return MakeColorValue(twipX * 7 % 256, twipY * 13 % 256, (twipX * 3 + twipY * 5) % 256);
  }
};

void ExpectSameMap(const HeightMap& actual, const HeightMap& expected) {
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  EXPECT_EQ(actual.maxValue, expected.maxValue);
  EXPECT_EQ(actual.channels, expected.channels);
  EXPECT_TRUE(actual.values == expected.values);
  EXPECT_TRUE(actual.colors == expected.colors);
}

TEST(StandardMesh, TheGridPictureGivesTheMapsTerraReadsFromTheWorkFiles) {
  const TwipColors colors;
  const RgbImage picture = SampleGridPicture(colors);
  ScratchFolder folder;
  ASSERT_TRUE(ExportHeightMap(colors, folder.path(), {}).ok());
  ASSERT_TRUE(ExportColorMap(colors, folder.path(), {}).ok());
  HeightMap grey, colour;
  ASSERT_TRUE(ReadHeightMap(folder / "temp.pgm", &grey).ok());
  ASSERT_TRUE(ReadHeightMap(folder / "temp.ppm", &colour).ok());
  ExpectSameMap(GreyMapOf(picture), grey);
  ExpectSameMap(ColorMapOf(picture), colour);
  // And the export's own grid holds the same greys at the same points.
  for (int y = 0; y < RgbImage::kHeight; ++y)
    for (int x = 0; x < RgbImage::kWidth; ++x)
      ASSERT_EQ(HeightGrid()[x][y], grey.values[y * 640 + x]) << x << ", " << y;
}

TEST(StandardMesh, IsTheMeshGenerateBtgLeavesOnRealPictures) {
  RealPipeline pipeline;
  struct Case {
    const char* picture;
    int target;
  };
  for (const Case c : {Case{"default.png", 1000}, Case{"poor.png", 300}}) {
    SCOPED_TRACE(c.picture);
    const PreviewRaster raster = BuiltInPicture(c.picture);
    const PlainMesh generated = pipeline.Generate(raster, c.target, MeshQuality::kStandard);
    ASSERT_EQ(generated.vertices.size(), static_cast<std::size_t>(c.target));
    EXPECT_TRUE(StandardMesh(SampleGridPicture(raster), c.target) == generated);
  }
}

TEST(StandardMesh, CullBlackFacesLeavesTheFacesTheTablesKeepInTheirOrder) {
  // A strip of six triangles over five vertices, 1 and 3 black: faces 0, 2, 3 and 5 are black.
  //
  //   0 --- 1 --- 2        vertices 0, 1, 3 and 5 black; 2 and 4 lit
  //   | \ / | \ / |
  //   3 --- 4 --- 5
  PlainMesh mesh;
  for (const auto& [x, y, lit] :
       {std::tuple{0, 0, 0}, {10, 0, 0}, {20, 0, 1}, {0, 10, 0}, {10, 10, 1}, {20, 10, 0}})
    mesh.vertices.push_back({x, y, 0, lit * 50, 0});
  for (const PlainFace face :
       {PlainFace{{0, 3, 1}}, {{1, 3, 4}}, {{0, 1, 3}}, {{3, 0, 1}}, {{1, 4, 2}}, {{5, 1, 0}}})
    mesh.faces.push_back(face);
  ReplaceMeshTables(mesh);
  CullBlackFaces();
  CullBlackFaces(&mesh);
  EXPECT_EQ(mesh.faces.size(), 2u);
  EXPECT_TRUE(CopyMeshTables() == mesh);
}

}  // namespace
}  // namespace skyloom
