// The colouring and culling rules over a plain mesh: what each vertex reads, the noise floor, and
// the order in which culled faces leave.
#include "mesh/coloring.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh/grid.h"
#include "mesh/rgb_image.h"

namespace skyloom {
namespace {

PlainMesh VerticesAt(const std::vector<std::pair<int, int>>& points) {
  PlainMesh mesh;
  for (const auto& [x, y] : points) mesh.vertices.push_back({x, y});
  return mesh;
}

std::vector<int> Colour(const PlainVertex& v) { return {v.red, v.green, v.blue}; }

TEST(ColorVertices, ReadsThePixelUnderEachGridPointWithTheNoiseFloor) {
  RgbImage picture;
  auto set = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* pixel = picture.Pixel(x, y);
    pixel[0] = r, pixel[1] = g, pixel[2] = b;
  };
  set(0, 0, 3, 3, 3);      // every channel under the floor: black
  set(639, 479, 4, 0, 0);  // 4 is the floor itself: kept
  set(5, 5, 255, 128, 3);  // only blue drops
  set(6, 5, 90, 90, 90);   // the neighbour of (5, 5): never read for it
  PlainMesh mesh = VerticesAt({{0, 0}, {639, 479}, {5, 5}, {-7, 900}, {700, 5}});
  ColorVertices(RgbImageColors(picture), &mesh);
  EXPECT_EQ(Colour(mesh.vertices[0]), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Colour(mesh.vertices[1]), (std::vector<int>{4, 0, 0}));
  EXPECT_EQ(Colour(mesh.vertices[2]), (std::vector<int>{255, 128, 0}));
  // Off the grid: the nearest edge pixel, (0, 479) and (639, 5).
  EXPECT_EQ(Colour(mesh.vertices[3]), (std::vector<int>{0, 0, 0}));
  set(639, 5, 10, 20, 30);
  ColorVertices(RgbImageColors(picture), &mesh);
  EXPECT_EQ(Colour(mesh.vertices[4]), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(mesh.vertices[2].x, 5);  // positions stay
}

TEST(CullBlackFaces, TheLastFaceTakesEachRemovedPlaceAndIsLookedAtNext) {
  // Two rows of four vertices, only vertex 5 lit; six faces a..f in this order:
  //
  //   0 --- 1 --- 2 --- 3
  //   | a / | c / | e / |
  //   | / b | / d | / f |
  //   4 --- 5 --- 6 --- 7
  //
  // a, e and f are black. a's place takes f (black), then e (black), then d: the faces left are
  // d, b, c in that order.
  PlainMesh mesh;
  for (int y : {0, 10})
    for (int x : {0, 10, 20, 30}) mesh.vertices.push_back({x, y, 0, 0, 0});
  mesh.vertices[5].green = 50;
  const PlainFace a{{0, 4, 1}}, b{{1, 4, 5}}, c{{1, 5, 2}}, d{{2, 5, 6}}, e{{2, 6, 3}},
      f{{3, 6, 7}};
  mesh.faces = {a, b, c, d, e, f};
  CullBlackFaces(&mesh);
  EXPECT_EQ(mesh.faces, (std::vector<PlainFace>{d, b, c}));
  EXPECT_EQ(mesh.vertices.size(), 8u);  // culling never removes a vertex
}

TEST(CullBlackFaces, AFaceWithOneLitCornerStaysAndEveryFaceBlackLeavesNone) {
  PlainMesh mesh = VerticesAt({{0, 0}, {1, 0}, {0, 1}});
  mesh.faces = {PlainFace{{0, 1, 2}}, PlainFace{{2, 1, 0}}};
  mesh.vertices[1].blue = 4;
  CullBlackFaces(&mesh);
  EXPECT_EQ(mesh.faces.size(), 2u);
  mesh.vertices[1].blue = 0;
  CullBlackFaces(&mesh);
  EXPECT_TRUE(mesh.faces.empty());
}

}  // namespace
}  // namespace skyloom
