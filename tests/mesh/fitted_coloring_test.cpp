// Best-quality colouring of the mesh tables: fitted colours written back, and culling that keeps
// no more triangles than the plain colouring of the same mesh, nor than the standard pipeline.
#include "mesh/fitted_coloring.h"

#include <gtest/gtest.h>

#include <functional>

#include "mesh/grid.h"
#include "mesh/mesh_tables.h"

namespace skyloom {
namespace {

// Colours by grid point, read at the window points the preview maps them to.
class GridColors : public ColorSource {
 public:
  explicit GridColors(std::function<ColorValue(int x, int y)> at) : at_(std::move(at)) {}
  ColorValue ColorAt(int twipX, int twipY) const override {
    return at_((twipX - kPreviewLeft) / kTwipsPerGridUnit,
               (twipY - kPreviewTop) / kTwipsPerGridUnit);
  }

 private:
  std::function<ColorValue(int x, int y)> at_;
};

// The whole grid as four triangles around a centre vertex at (320, 240).
void MakeFan() {
  ClearMesh();
  AddVertex(0, 0);
  AddVertex(639, 0);
  AddVertex(639, 479);
  AddVertex(0, 479);
  AddVertex(320, 240);
  AddTriangle(1, 5, 2);
  AddTriangle(2, 5, 3);
  AddTriangle(3, 5, 4);
  AddTriangle(4, 5, 1);
}

TEST(FitColorsAndCullTest, AOneColourPictureGivesEveryVertexThatColour) {
  MakeFan();
  FitColorsAndCull(GridColors([](int, int) { return MakeColorValue(200, 100, 50); }));
  const MeshTables& mesh = Mesh();
  // The standard pipeline meshes a one-colour picture exactly with its four corners, in two
  // triangles, and Best keeps no more.
  EXPECT_EQ(mesh.faceCount, 2);
  EXPECT_EQ(mesh.vertexCount, 5);
  for (int v = 1; v <= 5; ++v) {
    const std::int32_t* row = mesh.VertexTable[v];
    EXPECT_EQ(std::vector<int>(row + kChannelRed, row + kChannel6 + 1),
              (std::vector<int>{200, 100, 50, 255, 255}))
        << "vertex " << v;
  }
}

TEST(FitColorsAndCullTest, KeepsNoMoreTrianglesThanThePlainColouring) {
  // A bright ring around the centre whose own point is black: every point under a vertex is
  // black, so the plain colouring keeps nothing, while the fit lights the centre vertex.
  const auto ring = [](int x, int y) {
    const int d2 = (x - 320) * (x - 320) + (y - 240) * (y - 240);
    return d2 > 4 && d2 < 3600 ? MakeColorValue(250, 250, 250) : 0;
  };
  MakeFan();
  FitColorsAndCull(GridColors(ring));
  EXPECT_GT(Mesh().VertexTable[5][kChannelRed], 0);
  EXPECT_EQ(Mesh().faceCount, 0);
  EXPECT_EQ(Mesh().vertexCount, 5);

  // Light the centre point itself: the plain colouring keeps all four, and so does the fit.
  MakeFan();
  FitColorsAndCull(GridColors([&](int x, int y) {
    return x == 320 && y == 240 ? MakeColorValue(250, 250, 250) : ring(x, y);
  }));
  EXPECT_EQ(Mesh().faceCount, 4);
}

}  // namespace
}  // namespace skyloom
