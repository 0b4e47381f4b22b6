// The renderer against a brute-force reference, and on meshes whose render is known exactly.
#include "render/mesh_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "tests/render/former_mesh_render.h"
#include "tests/render/walk_test_meshes.h"

namespace skyloom {
namespace {

// Pixel by pixel and face by face, straight from the rules: the centre inside, or on an edge where
// the nudged centre is inside; each channel the barycentric blend rounded half up, by integer
// division.
RgbImage ReferenceRender(const PlainMesh& mesh) {
  RgbImage image;
  const auto n = static_cast<std::int32_t>(mesh.vertices.size());
  for (const PlainFace& face : mesh.faces) {
    if (std::any_of(std::begin(face.corners), std::end(face.corners),
                    [&](std::int32_t k) { return k < 0 || k >= n; })) {
      continue;
    }
    PlainVertex v[3] = {mesh.vertices[face.corners[0]], mesh.vertices[face.corners[1]],
                        mesh.vertices[face.corners[2]]};
    auto cross = [](const PlainVertex& u, const PlainVertex& w, std::int64_t x, std::int64_t y) {
      return std::int64_t{w.x - u.x} * (y - u.y) - std::int64_t{w.y - u.y} * (x - u.x);
    };
    std::int64_t area2 = cross(v[0], v[1], v[2].x, v[2].y);
    if (area2 == 0) continue;
    if (area2 < 0) {
      std::swap(v[1], v[2]);
      area2 = -area2;
    }
    for (int y = 0; y < RgbImage::kHeight; ++y) {
      for (int x = 0; x < RgbImage::kWidth; ++x) {
        std::int64_t weight[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
          const PlainVertex& from = v[(i + 1) % 3];
          const PlainVertex& to = v[(i + 2) % 3];
          weight[i] = cross(from, to, x, y);
          const int dx = to.x - from.x, dy = to.y - from.y;
          // Centres on an edge: is the centre nudged by (sx e, sy e^2) inside?
          const int sx = x == RgbImage::kWidth - 1 ? -1 : 1,
                    sy = y == RgbImage::kHeight - 1 ? -1 : 1;
          const bool nudgedInside = dy != 0 ? -dy * sx > 0 : dx * sy > 0;
          if (weight[i] < 0 || (weight[i] == 0 && !nudgedInside)) inside = false;
        }
        if (!inside) continue;
        for (int ch = 0; ch < 3; ++ch) {
          std::int64_t sum = 0;
          for (int i = 0; i < 3; ++i) {
            const int channels[3] = {v[i].red, v[i].green, v[i].blue};
            sum += weight[i] * std::clamp(channels[ch], 0, 255);
          }
          image.Pixel(x, y)[ch] = static_cast<std::uint8_t>((2 * sum + area2) / (2 * area2));
        }
      }
    }
  }
  return image;
}

// The first pixel where two images differ, in words; empty when they are equal.
std::string FirstDifference(const RgbImage& actual, const RgbImage& expected) {
  for (int y = 0; y < RgbImage::kHeight; ++y) {
    for (int x = 0; x < RgbImage::kWidth; ++x) {
      if (!std::equal(actual.Pixel(x, y), actual.Pixel(x, y) + 3, expected.Pixel(x, y))) {
        auto text = [](const std::uint8_t* p) {
          return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
        };
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
               "): " + text(actual.Pixel(x, y)) + " instead of " + text(expected.Pixel(x, y));
      }
    }
  }
  return "";
}

// A triangulation of the rectangle from (0, 0) to (right, bottom): a grid of columns x rows cells
// whose inner points are shifted at random by less than half a cell, each cell cut along a random
// diagonal. `colour` gives each vertex its colour.
template <typename Colour>
PlainMesh Triangulation(std::mt19937& random, int columns, int rows, int right, int bottom,
                        int jitter, Colour colour) {
  PlainMesh mesh;
  std::uniform_int_distribution shift(-jitter, jitter);
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      int x = c * right / columns, y = r * bottom / rows;
      if (c > 0 && c < columns) x += shift(random);
      if (r > 0 && r < rows) y += shift(random);
      PlainVertex vertex{x, y, 0, 0, 0};
      colour(&vertex);
      mesh.vertices.push_back(vertex);
    }
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
      if (random() % 2 == 0) {
        mesh.faces.push_back({{a, b, e}});
        mesh.faces.push_back({{a, e, d}});
      } else {
        mesh.faces.push_back({{a, b, d}});
        mesh.faces.push_back({{b, e, d}});
      }
    }
  }
  return mesh;
}

TEST(MeshRenderTest, MatchesTheBruteForceReferenceOnSmallMeshes) {
  std::mt19937 random(3);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution(low, high)(random);
  };
  for (int trial = 0; trial < 12; ++trial) {
    PlainMesh mesh;
    // Partly off the grid, some colours out of range, both windings, a few faces with a repeated
    // corner (no area) and a few naming vertices that do not exist.
    for (int k = 0; k < 9; ++k) {
      mesh.vertices.push_back({uniform(-60, 700), uniform(-60, 540), uniform(-20, 275),
                               uniform(0, 255), uniform(0, 255)});
    }
    for (int j = 0; j < 10; ++j) {
      PlainFace face{{uniform(0, 8), uniform(0, 8), uniform(0, 8)}};
      if (j == 9) face.corners[uniform(0, 2)] = uniform(0, 1) == 0 ? -1 : 9;
      mesh.faces.push_back(face);
    }
    RgbImage image;
    image.rgb.assign(RgbImage::kBytes, 99);  // the render clears what was there
    RenderMesh(mesh, &image);
    EXPECT_EQ(FirstDifference(image, ReferenceRender(mesh)), "") << "trial " << trial;
  }
}

TEST(MeshRenderTest, TriangulationPaintsEveryPixelExactlyOnceAsTheReferenceDoes) {
  std::mt19937 random(5);
  std::uniform_int_distribution channel(10, 255);
  const PlainMesh mesh = Triangulation(random, 7, 5, 639, 479, 20, [&](PlainVertex* v) {
    *v = {v->x, v->y, channel(random), channel(random), channel(random)};
  });
  // Each face alone: a painted pixel is never black, since every corner channel is 10 or more.
  std::vector<int> paints(RgbImage::kWidth * RgbImage::kHeight, 0);
  RgbImage image;
  for (const PlainFace& face : mesh.faces) {
    RenderMesh(mesh.vertices, std::span(&face, 1), &image);
    for (std::size_t p = 0; p < paints.size(); ++p) paints[p] += image.rgb[3 * p] != 0;
  }
  for (std::size_t p = 0; p < paints.size(); ++p) {
    ASSERT_EQ(paints[p], 1) << "pixel (" << p % RgbImage::kWidth << ", " << p / RgbImage::kWidth
                            << ")";
  }
  RenderMesh(mesh, &image);
  EXPECT_EQ(FirstDifference(image, ReferenceRender(mesh)), "");
}

TEST(MeshRenderTest, OwnersNameTheFaceThatPaintedEachPixel) {
  std::mt19937 random(6);
  std::uniform_int_distribution channel(10, 255);
  PlainMesh mesh = Triangulation(random, 6, 4, 639, 479, 20, [&](PlainVertex* v) {
    *v = {v->x, v->y, channel(random), channel(random), channel(random)};
  });
  mesh.faces.erase(mesh.faces.begin() + 7);  // a hole that nothing paints
  RgbImage image, plain;
  std::vector<std::int32_t> owners;
  RenderMesh(mesh.vertices, mesh.faces, &image, &owners);
  RenderMesh(mesh, &plain);
  EXPECT_EQ(FirstDifference(image, plain), "");
  ASSERT_EQ(owners.size(), std::size_t{RgbImage::kWidth} * RgbImage::kHeight);
  // Each face alone paints exactly the pixels it owns (its corner channels are never 0).
  std::vector<std::int32_t> expected(owners.size(), -1);
  RgbImage alone;
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    RenderMesh(mesh.vertices, std::span(&mesh.faces[f], 1), &alone);
    for (std::size_t p = 0; p < expected.size(); ++p)
      if (alone.rgb[3 * p] != 0) expected[p] = static_cast<std::int32_t>(f);
  }
  EXPECT_EQ(std::count(owners.begin(), owners.end(), -1),
            std::count(expected.begin(), expected.end(), -1));
  EXPECT_GT(std::count(owners.begin(), owners.end(), -1), 0);
  EXPECT_TRUE(owners == expected);
}

// Every byte and every owner as the scan conversion before the triangle walk gave them; the faces
// of the smaller meshes also one at a time, so that no face's pixels hide under a later face's.
TEST(MeshRenderTest, RendersAndOwnsAsTheFormerScanConversionDid) {
  for (const auto& [name, mesh] : testing::WalkTestMeshes()) {
    RgbImage image, expected;
    std::vector<std::int32_t> owners, expectedOwners;
    RenderMesh(mesh.vertices, mesh.faces, &image, &owners);
    former::RenderMesh(mesh.vertices, mesh.faces, &expected, &expectedOwners);
    EXPECT_EQ(FirstDifference(image, expected), "") << name;
    EXPECT_TRUE(owners == expectedOwners) << name;
    RenderMesh(mesh, &image);
    EXPECT_EQ(FirstDifference(image, expected), "") << name << ", without owners";
    if (mesh.faces.size() > 300) continue;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
      const std::span face(&mesh.faces[f], 1);
      RenderMesh(mesh.vertices, face, &image, &owners);
      former::RenderMesh(mesh.vertices, face, &expected, &expectedOwners);
      ASSERT_EQ(FirstDifference(image, expected), "") << name << ", face " << f << " alone";
      ASSERT_TRUE(owners == expectedOwners) << name << ", face " << f << " alone";
    }
  }
}

TEST(MeshRenderTest, SingleColourMeshRendersThatColourEverywhere) {
  std::mt19937 random(8);
  const PlainMesh mesh = Triangulation(random, 12, 9, 639, 479, 10, [](PlainVertex* v) {
    *v = {v->x, v->y, 37, 200, 90};
  });
  RgbImage image;
  RenderMesh(mesh, &image);
  RgbImage expected;
  for (std::size_t i = 0; i < RgbImage::kBytes; i += 3) {
    expected.rgb[i] = 37, expected.rgb[i + 1] = 200, expected.rgb[i + 2] = 90;
  }
  EXPECT_EQ(FirstDifference(image, expected), "");
}

TEST(MeshRenderTest, LinearRampRendersThatRampWithVerticesOnPixelCentres) {
  // Vertices every 100 grid units over (0, 0)..(600, 400); red x / 4, green y / 2, blue (x + y) /
  // 5, whole at every vertex, so every pixel holds the ramp's value at its centre, rounded half up.
  std::mt19937 random(13);
  const PlainMesh mesh = Triangulation(random, 6, 4, 600, 400, 0, [](PlainVertex* v) {
    *v = {v->x, v->y, v->x / 4, v->y / 2, (v->x + v->y) / 5};
  });
  RgbImage image;
  RenderMesh(mesh, &image);
  RgbImage expected;
  for (int y = 0; y < RgbImage::kHeight; ++y) {
    for (int x = 0; x < RgbImage::kWidth; ++x) {
      // The rectangle's right and bottom edges are no triangle's top or left edges.
      if (x >= 600 || y >= 400) continue;
      std::uint8_t* p = expected.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>((x + 2) / 4);
      p[1] = static_cast<std::uint8_t>((y + 1) / 2);
      p[2] = static_cast<std::uint8_t>((2 * (x + y) + 5) / 10);
    }
  }
  EXPECT_EQ(FirstDifference(image, expected), "");
}

TEST(MeshRenderTest, FarVerticesAndEmptyMeshDrawNothing) {
  const PlainMesh mesh{
      {{0, 0, 255, 255, 255}, {kRenderCoordinateLimit, 0, 255, 255, 255}, {0, 400, 255, 255, 255}},
      {{{0, 1, 2}}}};
  RgbImage image;
  RenderMesh(mesh, &image);
  EXPECT_EQ(image, RgbImage());
  RenderMesh(PlainMesh{}, &image);
  EXPECT_EQ(image, RgbImage());
}

}  // namespace
}  // namespace skyloom
