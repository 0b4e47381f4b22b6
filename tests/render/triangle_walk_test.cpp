// The triangle walk against its rules worked out pixel by pixel.
#include "render/triangle_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/render/walk_test_meshes.h"

namespace skyloom {
namespace {

std::int64_t Cross(const PlainVertex& from, const PlainVertex& to, std::int64_t x, std::int64_t y) {
  return (std::int64_t{to.x} - from.x) * (y - from.y) -
         (std::int64_t{to.y} - from.y) * (x - from.x);
}

// Straight from the rules: the weight numerators of the three corners at (x, y), made positive
// inside whatever the winding; covered when all are positive, or 0 where the rule takes the edge
// (kTopLeft: the centre nudged by (sx e, sy e^2) moves inside, sx and sy -1 in the last column and
// row, else +1).
struct Reference {
  const PlainVertex* v[3];
  std::int64_t sign;

  std::int64_t Weight(int k, int x, int y) const {
    return sign * Cross(*v[(k + 1) % 3], *v[(k + 2) % 3], x, y);
  }

  bool Covers(Coverage coverage, int x, int y) const {
    for (int k = 0; k < 3; ++k) {
      const std::int64_t weight = Weight(k, x, y);
      if (weight < 0) return false;
      if (weight > 0 || coverage == Coverage::kClosed) continue;
      const std::int64_t dx = sign * (v[(k + 2) % 3]->x - v[(k + 1) % 3]->x);
      const std::int64_t dy = sign * (v[(k + 2) % 3]->y - v[(k + 1) % 3]->y);
      const int sx = x == RgbImage::kWidth - 1 ? -1 : 1, sy = y == RgbImage::kHeight - 1 ? -1 : 1;
      if (!(dy != 0 ? -dy * sx > 0 : dx * sy > 0)) return false;
    }
    return true;
  }
};

TEST(TriangleWalkTest, SpansHoldThePixelsEachRuleCoversWithTheirEdgeValues) {
  for (const auto& [name, mesh] : testing::WalkTestMeshes()) {
    const auto n = static_cast<std::int32_t>(mesh.vertices.size());
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
      const std::int32_t* t = mesh.faces[f].corners;
      if (std::min({t[0], t[1], t[2]}) < 0 || std::max({t[0], t[1], t[2]}) >= n) continue;
      const Reference reference{{&mesh.vertices[t[0]], &mesh.vertices[t[1]], &mesh.vertices[t[2]]},
                                Cross(mesh.vertices[t[0]], mesh.vertices[t[1]],
                                      mesh.vertices[t[2]].x, mesh.vertices[t[2]].y) < 0
                                    ? -1
                                    : 1};
      const TriangleWalk walk(*reference.v[0], *reference.v[1], *reference.v[2]);
      const std::int64_t area = reference.Weight(0, reference.v[0]->x, reference.v[0]->y);
      ASSERT_EQ(walk.DoubleArea(), area) << name << ", face " << f;
      for (const Coverage coverage : {Coverage::kTopLeft, Coverage::kClosed}) {
        const std::string where = name + ", face " + std::to_string(f) + ", rule " +
                                  (coverage == Coverage::kTopLeft ? "top-left" : "closed");
        // The walk's pixels, row after row, each row once, left to right as the reference lists
        // them.
        std::vector<std::pair<int, int>> walked;
        int previousRow = -1;
        walk.ForEachSpan(coverage, [&](const PixelSpan& span) {
          EXPECT_GT(span.y, previousRow) << where;
          EXPECT_LE(span.left, span.right) << where;
          previousRow = span.y;
          for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(span.edge[k], reference.Weight(k, span.left, span.y))
                << where << ", row " << span.y << ", edge " << k;
            EXPECT_EQ(span.edge[k] + walk.Edge(k).a, reference.Weight(k, span.left + 1, span.y))
                << where << ", row " << span.y << ", edge " << k;
          }
          for (int x = span.left; x <= span.right; ++x) walked.emplace_back(x, span.y);
        });
        // Every pixel of the grid the rule covers, within the corners' bounding box.
        std::vector<std::pair<int, int>> expected;
        if (area != 0) {
          const int top =
              std::max(0, std::min({reference.v[0]->y, reference.v[1]->y, reference.v[2]->y}));
          const int bottom =
              std::min(RgbImage::kHeight - 1,
                       std::max({reference.v[0]->y, reference.v[1]->y, reference.v[2]->y}));
          const int left =
              std::max(0, std::min({reference.v[0]->x, reference.v[1]->x, reference.v[2]->x}));
          const int right =
              std::min(RgbImage::kWidth - 1,
                       std::max({reference.v[0]->x, reference.v[1]->x, reference.v[2]->x}));
          for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
              if (reference.Covers(coverage, x, y)) expected.emplace_back(x, y);
        }
        ASSERT_EQ(walked, expected) << where;
      }
    }
  }
}

}  // namespace
}  // namespace skyloom
