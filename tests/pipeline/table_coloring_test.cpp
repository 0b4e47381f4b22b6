// Colouring and culling of the mesh tables: the standard rules leave the tables as colouring and
// culling them in place would (the noise floor, the swap-with-last culling of all-black faces), and
// Best quality keeps no more triangles than the plain colouring of the same mesh, nor than the
// standard pipeline.
#include "pipeline/table_coloring.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "mesh/grid.h"
#include "mesh/mesh_tables.h"

namespace skyloom {
namespace {

// Colours by window point; every other point is black. Records the points asked for.
class FakeColors : public ColorSource {
 public:
  ColorValue ColorAt(int twipX, int twipY) const override {
    asked.emplace_back(twipX, twipY);
    auto found = colors.find({twipX, twipY});
    return found == colors.end() ? 0 : found->second;
  }
  void Set(int gridX, int gridY, ColorValue c) {
    colors[{kPreviewLeft + 10 * gridX, kPreviewTop + 10 * gridY}] = c;
  }
  std::map<std::pair<int, int>, ColorValue> colors;
  mutable std::vector<std::pair<int, int>> asked;
};

std::vector<int> Face(int k) {
  const auto& row = Mesh().FaceTable[k];
  return {row[0], row[1], row[2]};
}

// Vertex k lies at grid point (k, 0); `lit` vertices get a colour, the rest stay black.
void MakeVertices(int count, const std::vector<int>& lit, FakeColors& colors) {
  ClearMesh();
  for (int k = 1; k <= count; ++k) AddVertex(k, 0);
  for (int k : lit) colors.Set(k, 0, MakeColorValue(200, 100, 50));
}

TEST(ColorVerticesTest, ReadsEachVertexAtItsWindowPointWithTheNoiseFloor) {
  FakeColors colors;
  ClearMesh();
  AddVertex(0, 0);
  AddVertex(639, 479);
  AddVertex(5, 5);
  AddVertex(6, 6);
  colors.Set(0, 0, MakeColorValue(3, 3, 3));
  colors.Set(639, 479, MakeColorValue(4, 0, 0));
  colors.Set(5, 5, MakeColorValue(255, 128, 3));
  ColorAndCullTables(colors, MeshQuality::kStandard);
  ASSERT_EQ(colors.asked.size(), 4u);
  EXPECT_EQ(colors.asked[1], std::make_pair(120 + 6390, 480 + 4790));
  const auto& table = Mesh().VertexTable;
  const std::vector<std::vector<int>> expected = {
      {0, 0, 0, 255, 255}, {4, 0, 0, 255, 255}, {255, 128, 0, 255, 255}, {0, 0, 0, 255, 255}};
  for (int v = 1; v <= 4; ++v) {
    std::vector<int> channels(table[v] + kChannelRed, table[v] + kChannel6 + 1);
    EXPECT_EQ(channels, expected[v - 1]) << "vertex " << v;
    EXPECT_EQ(table[v][7], 0);
  }
  EXPECT_EQ(Mesh().VertexTable[0][kChannelRed], 0);
}

TEST(CullBlackFacesTest, WorkedExampleOfFiveFacesKeepsFacesOneFourThree) {
  // Faces 1..5 use vertices (1,2,3), (4,4,4), (1,3,5), (2,5,6), (4,7,7); vertices 4 and 7 are
  // black, so faces 2 and 5 are black.
  FakeColors colors;
  MakeVertices(7, {1, 2, 3, 5, 6}, colors);
  AddTriangle(1, 2, 3);
  AddTriangle(4, 4, 4);
  AddTriangle(1, 3, 5);
  AddTriangle(2, 5, 6);
  AddTriangle(4, 7, 7);
  ColorAndCullTables(colors, MeshQuality::kStandard);
  EXPECT_EQ(Mesh().faceCount, 3);
  EXPECT_EQ(Face(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Face(2), (std::vector<int>{2, 5, 6}));
  EXPECT_EQ(Face(3), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(Face(4), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Face(5), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Mesh().vertexCount, 7);
}

TEST(CullBlackFacesTest, FaceWithOneLitCornerStaysAndBlackLastFaceGoesAlone) {
  FakeColors colors;
  MakeVertices(3, {3}, colors);
  AddTriangle(1, 2, 3);
  AddTriangle(3, 2, 1);
  AddTriangle(1, 1, 2);
  ColorAndCullTables(colors, MeshQuality::kStandard);
  EXPECT_EQ(Mesh().faceCount, 2);
  EXPECT_EQ(Face(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Face(2), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(Face(3), (std::vector<int>{0, 0, 0}));
}

TEST(CullBlackFacesTest, EveryFaceBlackLeavesNoMeshButKeepsTheVertices) {
  FakeColors colors;
  MakeVertices(4, {}, colors);
  for (int k = 0; k < 6; ++k) AddTriangle(1, 2, 3 + k % 2);
  ColorAndCullTables(colors, MeshQuality::kStandard);
  EXPECT_EQ(Mesh().faceCount, 0);
  EXPECT_FALSE(HasMesh());
  EXPECT_EQ(Mesh().vertexCount, 4);
  for (int f = 1; f <= 6; ++f) EXPECT_EQ(Face(f), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Face(0), (std::vector<int>{0, 0, 0}));
}

TEST(CullBlackFacesTest, NoFacesAndNoVerticesDoNothing) {
  FakeColors colors;
  ClearMesh();
  ColorAndCullTables(colors, MeshQuality::kStandard);
  EXPECT_TRUE(colors.asked.empty());
  EXPECT_EQ(Mesh().faceCount, 0);
}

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

TEST(BestColorAndCullTablesTest, AOneColourPictureGivesEveryVertexThatColour) {
  MakeFan();
  ColorAndCullTables(GridColors([](int, int) { return MakeColorValue(200, 100, 50); }),
                     MeshQuality::kBest);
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

TEST(BestColorAndCullTablesTest, KeepsNoMoreTrianglesThanThePlainColouring) {
  // A bright ring around the centre whose own point is black: every point under a vertex is
  // black, so the plain colouring keeps nothing, while the fit lights the centre vertex.
  const auto ring = [](int x, int y) {
    const int d2 = (x - 320) * (x - 320) + (y - 240) * (y - 240);
    return d2 > 4 && d2 < 3600 ? MakeColorValue(250, 250, 250) : 0;
  };
  MakeFan();
  ColorAndCullTables(GridColors(ring), MeshQuality::kBest);
  EXPECT_GT(Mesh().VertexTable[5][kChannelRed], 0);
  EXPECT_EQ(Mesh().faceCount, 0);
  EXPECT_EQ(Mesh().vertexCount, 5);

  // Light the centre point itself: the plain colouring keeps all four, and so does the fit.
  MakeFan();
  ColorAndCullTables(GridColors([&](int x, int y) {
                       return x == 320 && y == 240 ? MakeColorValue(250, 250, 250) : ring(x, y);
                     }),
                     MeshQuality::kBest);
  EXPECT_EQ(Mesh().faceCount, 4);
}

}  // namespace
}  // namespace skyloom
