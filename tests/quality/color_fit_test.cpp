// Vertex colour fitting against a dense brute-force least-squares solve, and its rounding rules.
#include "quality/color_fit.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "tests/quality/former_color_fit.h"
#include "tests/render/walk_test_meshes.h"

namespace skyloom {
namespace {

RgbImage Picture(std::uint8_t (*colour)(int x, int y, int channel)) {
  RgbImage picture;
  for (int y = 0; y < RgbImage::kHeight; ++y)
    for (int x = 0; x < RgbImage::kWidth; ++x)
      for (int c = 0; c < 3; ++c) picture.Pixel(x, y)[c] = colour(x, y, c);
  return picture;
}

PlainMesh MakeMesh(const std::vector<std::array<int, 2>>& points,
                   const std::vector<std::array<int, 3>>& triangles) {
  PlainMesh mesh;
  for (const auto& p : points) mesh.vertices.push_back({p[0], p[1]});
  for (const auto& t : triangles) mesh.faces.push_back({{t[0], t[1], t[2]}});
  return mesh;
}

// The top-left 9 x 7 pixels split into four triangles around an inner vertex:
//
//   0 ----------- 1
//   | \         / |
//   |   \     /   |
//   |      4      |
//   |   /     \   |
//   | /         \ |
//   3 ----------- 2
const PlainMesh kFan = MakeMesh({{0, 0}, {8, 0}, {8, 6}, {0, 6}, {5, 3}},
                                {{0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}});

// The least-squares colours worked out the slow way: every pixel looks for a triangle holding it,
// and the dense normal equations are solved directly.
Eigen::MatrixX3d BruteForce(const RgbImage& picture, const PlainMesh& mesh) {
  const int n = static_cast<int>(mesh.vertices.size());
  Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(n, n);
  Eigen::MatrixX3d right = Eigen::MatrixX3d::Zero(n, 3);
  for (int y = 0; y < RgbImage::kHeight; ++y) {
    for (int x = 0; x < RgbImage::kWidth; ++x) {
      for (const PlainFace& face : mesh.faces) {
        const int* t = face.corners;
        const PlainVertex a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        const double l1 = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
        const double l2 = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
        const double w[3] = {1 - l1 - l2, l1, l2};
        if (w[0] < -1e-12 || w[1] < -1e-12 || w[2] < -1e-12) continue;
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) normal(t[i], t[j]) += w[i] * w[j];
          for (int ch = 0; ch < 3; ++ch) right(t[i], ch) += w[i] * picture.Pixel(x, y)[ch];
        }
        break;
      }
    }
  }
  return normal.ldlt().solve(right);
}

int Channel(const PlainVertex& v, int c) { return c == 0 ? v.red : c == 1 ? v.green : v.blue; }

TEST(FitVertexColors, MatchesDenseLeastSquaresOnAFan) {
  const RgbImage picture = Picture([](int x, int y, int c) {
    return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53 + x * y * 13) % 200 + 30);
  });
  PlainMesh fitted = kFan;
  FitVertexColors(picture, &fitted);
  const Eigen::MatrixX3d expected = BruteForce(picture, kFan);
  for (std::size_t v = 0; v < kFan.vertices.size(); ++v) {
    EXPECT_EQ(fitted.vertices[v].x, kFan.vertices[v].x);
    for (int c = 0; c < 3; ++c) {
      const double want = std::clamp(std::round(expected(v, c)), 0.0, 255.0);
      EXPECT_NEAR(Channel(fitted.vertices[v], c), want, 1.0) << "vertex " << v << " channel " << c;
    }
  }
}

TEST(FitVertexColors, ReproducesAPictureThatIsLinearOverEachTriangle) {
  // One plane over the whole picture is linear over every triangle, so the fit is exact.
  const RgbImage picture = Picture([](int x, int y, int c) {
    return static_cast<std::uint8_t>(std::min(255, 10 + 20 * x + 5 * y + c));
  });
  PlainMesh fitted = kFan;
  FitVertexColors(picture, &fitted);
  for (const PlainVertex& v : fitted.vertices)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Channel(v, c), 10 + 20 * v.x + 5 * v.y + c);
}

TEST(FitVertexColors, RoundsClampsAndKeepsFaintColours) {
  // Left half black, right half white: the fitted ramp overshoots both ends and is clamped there.
  const RgbImage picture =
      Picture([](int x, int, int) { return static_cast<std::uint8_t>(x < 4 ? 0 : 255); });
  const PlainMesh square = MakeMesh({{0, 0}, {8, 0}, {8, 6}, {0, 6}}, {{0, 2, 1}, {0, 3, 2}});
  PlainMesh fitted = square;
  FitVertexColors(picture, &fitted);
  const std::vector<int> expected = {0, 255, 255, 0};
  for (std::size_t v = 0; v < 4; ++v)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Channel(fitted.vertices[v], c), expected[v]);

  // A faint picture keeps its faint colours: no floor turns them black.
  const RgbImage faint = Picture([](int, int, int c) { return static_cast<std::uint8_t>(1 + c); });
  fitted = square;
  FitVertexColors(faint, &fitted);
  for (const PlainVertex& v : fitted.vertices)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Channel(v, c), 1 + c);
}

TEST(FitVertexColors, VerticesNoFaceCoversKeepTheirPixelAndBadFacesAreSkipped) {
  const RgbImage picture = Picture([](int x, int y, int c) {
    return static_cast<std::uint8_t>(x == 6 && y == 2 ? 100 + c : x == 639 && y == 479 ? 7 : 50);
  });
  // Vertex 4 is named by no face, vertex 5 lies off the grid, and two faces name no vertex.
  PlainMesh fitted = MakeMesh({{0, 0}, {8, 0}, {8, 6}, {0, 6}, {6, 2}, {700, 500}},
                              {{0, 2, 1}, {0, 3, 2}, {0, 9, 1}, {-1, 0, 1}});
  FitVertexColors(picture, &fitted);
  EXPECT_EQ(fitted.vertices[4], (PlainVertex{6, 2, 100, 101, 102}));
  EXPECT_EQ(fitted.vertices[5], (PlainVertex{700, 500, 7, 7, 7}));
  EXPECT_EQ(fitted.vertices[0], (PlainVertex{0, 0, 50, 50, 50}));
  PlainMesh empty;
  FitVertexColors(picture, &empty);
  EXPECT_TRUE(empty.vertices.empty());
}

TEST(FitVertexColors, FitsTheSameColoursAsTheFormerPixelWalk) {
  const RgbImage picture = Picture([](int x, int y, int c) {
    return static_cast<std::uint8_t>((x * 7 + y * 3 + c * 50 + (x ^ y) % 23) % 256);
  });
  for (const auto& [name, mesh] : testing::WalkTestMeshes()) {
    PlainMesh fitted = mesh, expected = mesh;
    FitVertexColors(picture, &fitted);
    former::FitVertexColors(picture, &expected);
    EXPECT_EQ(fitted, expected) << name;
  }
}

}  // namespace
}  // namespace skyloom
