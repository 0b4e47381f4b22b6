// Vertex relocation: on a real mesh of a real picture the fitted render comes closer while the
// mesh stays a triangulation of the grid; a vertex goes towards the detail it serves, one on a
// side slides along it; meshes that do not tile the grid are left alone.
#include "quality/vertex_relocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "mesh/color_map.h"
#include "quality/color_fit.h"
#include "quality/grid_mesher.h"
#include "render/mesh_render.h"
#include "terra/mesher.h"
#include "tests/quality/quality_test_support.h"

namespace skyloom {
namespace {

constexpr int kLastColumn = RgbImage::kWidth - 1;
constexpr int kLastRow = RgbImage::kHeight - 1;

std::int64_t Turn(const PlainMesh& mesh, const PlainFace& face) {
  const PlainVertex& a = mesh.vertices[face.corners[0]];
  const PlainVertex& b = mesh.vertices[face.corners[1]];
  const PlainVertex& c = mesh.vertices[face.corners[2]];
  return (std::int64_t{b.x} - a.x) * (c.y - a.y) - (std::int64_t{b.y} - a.y) * (c.x - a.x);
}

// The squared error of the render against the picture, the colours fitted to the mesh first.
double FittedError(const RgbImage& picture, PlainMesh mesh) {
  FitVertexColors(picture, &mesh);
  RgbImage render;
  RenderMesh(mesh, &render);
  double sum = 0;
  for (std::size_t i = 0; i < render.rgb.size(); ++i) {
    const double d = static_cast<double>(render.rgb[i]) - picture.rgb[i];
    sum += d * d;
  }
  return sum;
}

// Best quality's mesh of `picture` as terra leaves it: colour meshing and flips.
PlainMesh ColorMesh(const RgbImage& picture, std::int64_t vertexCount) {
  const HeightMap map = ColorMapOf(picture);
  Mesher mesher(map);
  InsertUpTo(mesher, vertexCount);
  mesher.FlipToLowerError(kColorFlipPasses);
  return PlainMeshOf(map, mesher);
}

// The whole grid as four triangles around an inner vertex at `centre`, turning as terra's do:
//
//   0 ----------- 1
//   | \         / |
//   |   \     /   |
//   |      4      |
//   |   /     \   |
//   | /         \ |
//   3 ----------- 2
PlainMesh GridFan(PlainVertex centre) {
  PlainMesh mesh;
  mesh.vertices = {{0, 0}, {kLastColumn, 0}, {kLastColumn, kLastRow}, {0, kLastRow}, centre};
  mesh.faces = {{{0, 4, 1}}, {{1, 4, 2}}, {{2, 4, 3}}, {{3, 4, 0}}};
  return mesh;
}

// A bright cone on black, `radius` grid units across at its foot, its tip at (x, y).
RgbImage Cone(int x, int y, double radius) {
  RgbImage picture;
  for (int py = 0; py <= kLastRow; ++py) {
    for (int px = 0; px <= kLastColumn; ++px) {
      const double level = 250 * (1 - std::hypot(px - x, py - y) / radius);
      if (level > 0) std::fill_n(picture.Pixel(px, py), 3, static_cast<std::uint8_t>(level));
    }
  }
  return picture;
}

TEST(RelocateVertices, BringsARealMeshCloserAndKeepsItATriangulationOfTheGrid) {
  const RgbImage picture = SampleGridPicture(testing::BuiltInPicture("poor.png"));
  const PlainMesh before = ColorMesh(picture, 600);
  PlainMesh after = before;
  RelocateVertices(picture, &after);

  ASSERT_EQ(after.vertices.size(), before.vertices.size());
  EXPECT_EQ(after.faces, before.faces);
  std::size_t moved = 0;
  for (std::size_t v = 0; v < before.vertices.size(); ++v) {
    const PlainVertex& from = before.vertices[v];
    const PlainVertex& to = after.vertices[v];
    moved += from != to;
    EXPECT_TRUE(to.x >= 0 && to.x <= kLastColumn && to.y >= 0 && to.y <= kLastRow) << v;
    // The corners stay; a vertex on a side stays on it.
    for (const int side : {0, kLastColumn})
      if (from.x == side) EXPECT_EQ(to.x, side) << v;
    for (const int side : {0, kLastRow})
      if (from.y == side) EXPECT_EQ(to.y, side) << v;
  }
  EXPECT_GT(moved, before.vertices.size() / 10);

  // Every face keeps its turn, and together they still cover the grid once.
  std::int64_t area = 0;
  for (const PlainFace& face : after.faces) {
    const std::int64_t turn = Turn(after, face);
    ASSERT_GT(turn * Turn(before, face), 0);
    area += std::abs(turn);
  }
  EXPECT_EQ(area, std::int64_t{2} * kLastColumn * kLastRow);

  EXPECT_LT(FittedError(picture, after), 0.9 * FittedError(picture, before));
}

TEST(RelocateVertices, AVertexGoesTowardsTheDetailItServes) {
  const RgbImage picture = Cone(300, 200, 400);
  const PlainVertex start = {309, 205};
  PlainMesh mesh = GridFan(start);
  const double before = FittedError(picture, mesh);
  RelocateVertices(picture, &mesh);
  // Closer to the tip, and rendering at least as close as a vertex right on the tip would (four
  // triangles as large as these cannot draw a cone exactly, so their best vertex lies near its
  // tip rather than on it).
  const PlainVertex& centre = mesh.vertices[4];
  EXPECT_LT(std::hypot(centre.x - 300, centre.y - 200), std::hypot(start.x - 300, start.y - 200))
      << centre.x << ", " << centre.y;
  EXPECT_LE(FittedError(picture, mesh), FittedError(picture, GridFan({300, 200})));
  EXPECT_LT(FittedError(picture, mesh), before);
}

TEST(RelocateVertices, AVertexOnASideSlidesAlongIt) {
  // The top side's vertex 4 between the corners, the cone's tip on the side 14 units to its
  // right.
  //
  //   0 ------ 4 ------ 1
  //   |      / | \      |
  //   |    /   |   \    |
  //   3 ------ 5 ------ 2   (vertex 5 on the bottom side)
  PlainMesh mesh;
  mesh.vertices = {{0, 0},        {kLastColumn, 0}, {kLastColumn, kLastRow},
                   {0, kLastRow}, {316, 0},         {320, kLastRow}};
  mesh.faces = {{{0, 3, 4}}, {{4, 3, 5}}, {{4, 5, 1}}, {{1, 5, 2}}};
  const RgbImage picture = Cone(330, 0, 400);
  const double before = FittedError(picture, mesh);
  RelocateVertices(picture, &mesh);
  EXPECT_EQ(mesh.vertices[4].y, 0);
  EXPECT_GT(mesh.vertices[4].x, 320);
  EXPECT_EQ(mesh.vertices[5].y, kLastRow);
  EXPECT_LT(FittedError(picture, mesh), before);
  for (int corner = 0; corner < 4; ++corner)
    EXPECT_EQ(mesh.vertices[corner], GridFan({}).vertices[corner]) << corner;
}

TEST(RelocateVertices, LeavesAMeshThatDoesNotTileTheGridAsItIs) {
  const RgbImage picture = Cone(300, 200, 40);
  const auto fan = [] { return GridFan({309, 205}); };
  struct Case {
    const char* what;
    PlainMesh mesh;
  };
  Case cases[] = {{"a vertex off the grid", fan()},
                  {"a corner naming no vertex", fan()},
                  {"a face without area", fan()},
                  {"a face turning the other way", fan()},
                  {"a hole", fan()},
                  {"a face twice", fan()}};
  cases[0].mesh.vertices.push_back({700, 10});
  cases[1].mesh.faces[2].corners[1] = 5;
  cases[2].mesh.faces.push_back({{0, 1, 1}});
  std::swap(cases[3].mesh.faces[2].corners[0], cases[3].mesh.faces[2].corners[1]);
  cases[4].mesh.faces.pop_back();
  cases[5].mesh.faces.push_back(cases[5].mesh.faces[0]);
  for (const Case& c : cases) {
    PlainMesh mesh = c.mesh;
    RelocateVertices(picture, &mesh);
    EXPECT_EQ(mesh, c.mesh) << c.what;
  }
}

}  // namespace
}  // namespace skyloom
