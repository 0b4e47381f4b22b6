// The standard pipeline made in memory against the real one: the grid picture and the maps terra
// reads, and the mesh of a real picture through terra and temp.obj.
#include "quality/standard_mesh.h"

#include <gtest/gtest.h>

#include "mesh/height_map.h"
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

}  // namespace
}  // namespace skyloom
