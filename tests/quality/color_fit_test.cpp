// Vertex colour fitting against a dense brute-force least-squares solve, and its rounding rules.
#include "quality/color_fit.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

namespace skyloom {
namespace {

RgbPicture Picture(int width, int height, std::uint8_t (*colour)(int x, int y, int channel)) {
  RgbPicture picture{width, height, std::vector<std::uint8_t>(3 * width * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) picture.rgb[3 * (y * width + x) + c] = colour(x, y, c);
  return picture;
}

// A 9 x 7 picture split into four triangles around an inner vertex:
//
//   0 ----------- 1
//   | \         / |
//   |   \     /   |
//   |      4      |
//   |   /     \   |
//   | /         \ |
//   3 ----------- 2
const std::vector<FitVertex> kFan = {{0, 0}, {8, 0}, {8, 6}, {0, 6}, {5, 3}};
const std::vector<FitTriangle> kFanTriangles = {{0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}};

// The least-squares colours worked out the slow way: every pixel looks for a triangle holding it,
// and the dense normal equations are solved directly.
Eigen::MatrixX3d BruteForce(const RgbPicture& picture, const std::vector<FitVertex>& v,
                            const std::vector<FitTriangle>& triangles) {
  const int n = static_cast<int>(v.size());
  Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(n, n);
  Eigen::MatrixX3d right = Eigen::MatrixX3d::Zero(n, 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      for (const FitTriangle& t : triangles) {
        const FitVertex a = v[t[0]], b = v[t[1]], c = v[t[2]];
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        const double l1 = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
        const double l2 = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
        const double w[3] = {1 - l1 - l2, l1, l2};
        if (w[0] < -1e-12 || w[1] < -1e-12 || w[2] < -1e-12) continue;
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) normal(t[i], t[j]) += w[i] * w[j];
          for (int ch = 0; ch < 3; ++ch) right(t[i], ch) += w[i] * picture.At(x, y)[ch];
        }
        break;
      }
    }
  }
  return normal.ldlt().solve(right);
}

TEST(FitVertexColors, MatchesDenseLeastSquaresOnAFan) {
  const RgbPicture picture = Picture(9, 7, [](int x, int y, int c) {
    return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53 + x * y * 13) % 200 + 30);
  });
  const std::vector<FitColor> fitted = FitVertexColors(picture, kFan, kFanTriangles);
  const Eigen::MatrixX3d expected = BruteForce(picture, kFan, kFanTriangles);
  ASSERT_EQ(fitted.size(), kFan.size());
  for (std::size_t v = 0; v < kFan.size(); ++v) {
    for (int c = 0; c < 3; ++c) {
      const double want = std::clamp(std::round(expected(v, c)), 0.0, 255.0);
      EXPECT_NEAR(fitted[v][c], want, 1.0) << "vertex " << v << " channel " << c;
    }
  }
}

TEST(FitVertexColors, ReproducesAPictureThatIsLinearOverEachTriangle) {
  // One plane over the whole picture is linear over every triangle, so the fit is exact.
  const RgbPicture picture = Picture(9, 7, [](int x, int y, int c) {
    return static_cast<std::uint8_t>(10 + 20 * x + 5 * y + c);
  });
  const std::vector<FitColor> fitted = FitVertexColors(picture, kFan, kFanTriangles);
  for (std::size_t v = 0; v < kFan.size(); ++v)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(fitted[v][c], 10 + 20 * kFan[v].x + 5 * kFan[v].y + c);
}

TEST(FitVertexColors, RoundsClampsAndDropsTheNoiseFloor) {
  // Left half black but for a faint 3, right half white: the fitted ramp overshoots both ends,
  // and the faint side falls under the noise floor.
  const RgbPicture picture = Picture(9, 7, [](int x, int, int c) {
    return static_cast<std::uint8_t>(x < 4 ? (c == 0 ? 3 : 0) : 255);
  });
  const std::vector<FitVertex> square = {{0, 0}, {8, 0}, {8, 6}, {0, 6}};
  const std::vector<FitColor> fitted = FitVertexColors(picture, square, {{0, 2, 1}, {0, 3, 2}});
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(fitted[0][c], 0);
    EXPECT_EQ(fitted[3][c], 0);
    EXPECT_EQ(fitted[1][c], 255);
    EXPECT_EQ(fitted[2][c], 255);
  }
}

TEST(FitVertexColors, AVertexNoTriangleNamesKeepsItsPixel) {
  const RgbPicture picture = Picture(9, 7, [](int x, int y, int c) {
    return static_cast<std::uint8_t>(x == 6 && y == 2 ? 100 + c : 50);
  });
  std::vector<FitVertex> vertices = {{0, 0}, {8, 0}, {8, 6}, {0, 6}, {6, 2}};
  const std::vector<FitColor> fitted = FitVertexColors(picture, vertices, {{0, 2, 1}, {0, 3, 2}});
  EXPECT_EQ(fitted[4], (FitColor{100, 101, 102}));
  EXPECT_TRUE(FitVertexColors(picture, {}, {}).empty());
}

}  // namespace
}  // namespace skyloom
