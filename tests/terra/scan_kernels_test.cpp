// The vectorised scan loops against a point-by-point search, on random triangles of random maps
// whose widths are not multiples of eight, in bytes and 16-bit heights, 32- and 64-bit lanes, eight
// and (where the processor has them) sixteen lanes a step.
#include "terra/scan_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "terra/edge_rule.h"
#include "terra/predicates.h"

namespace skyloom {
namespace {

template <typename Height>
struct Map {
  int width;
  int height;
  std::vector<Height> values;  // followed by kScanPadding values of padding
};

template <typename Height>
Map<Height> RandomMap(int width, int height, int maxValue, unsigned seed) {
  std::mt19937 random(seed);
  Map<Height> map{width, height, std::vector<Height>(width * height + kScanPadding)};
  for (int i = 0; i < width * height; ++i)
    map.values[i] = static_cast<Height>(random() % (maxValue + 1u));
  // The padding holds the largest value, so that a loop that counted it would be caught.
  std::fill(map.values.begin() + width * height, map.values.end(), static_cast<Height>(maxValue));
  return map;
}

template <typename Height>
TriangleTerms Terms(const Map<Height>& map, GridPoint a, GridPoint b, GridPoint c) {
  const EdgeFunction edges[3] = {MakeEdgeFunction(b, c, map.width, map.height),
                                 MakeEdgeFunction(c, a, map.width, map.height),
                                 MakeEdgeFunction(a, b, map.width, map.height)};
  const std::int64_t z[3] = {map.values[a.y * map.width + a.x], map.values[b.y * map.width + b.x],
                             map.values[c.y * map.width + c.x]};
  TriangleTerms t{};
  t.planeX = t.planeY = t.plane0 = 0;
  for (int k = 0; k < 3; ++k) {
    t.edgeA[k] = edges[k].a;
    t.edgeB[k] = edges[k].b;
    t.edgeC[k] = edges[k].c - edges[k].bias;
    t.planeX += z[k] * edges[k].a;
    t.planeY += z[k] * edges[k].b;
    t.plane0 += z[k] * edges[k].c;
  }
  t.twiceArea = Turn(a, b, c);
  t.left = std::min({a.x, b.x, c.x});
  t.right = std::max({a.x, b.x, c.x});
  t.top = std::min({a.y, b.y, c.y});
  t.bottom = std::max({a.y, b.y, c.y});
  return t;
}

bool Owns(const TriangleTerms& t, std::int64_t x, std::int64_t y) {
  for (int k = 0; k < 3; ++k)
    if (t.edgeA[k] * x + t.edgeB[k] * y + t.edgeC[k] < 0) return false;
  return true;
}

template <typename Height>
BestPoint PointByPoint(const Map<Height>& map, const TriangleTerms& t) {
  BestPoint best{0, -1};
  for (std::int64_t y = t.top; y <= t.bottom; ++y) {
    for (std::int64_t x = t.left; x <= t.right; ++x) {
      if (!Owns(t, x, y)) continue;
      const std::int64_t difference =
          map.values[y * map.width + x] * t.twiceArea - (t.planeX * x + t.planeY * y + t.plane0);
      const std::int64_t error = difference < 0 ? -difference : difference;
      if (error > best.error) best = {error, static_cast<std::int32_t>(y * map.width + x)};
    }
  }
  return best;
}

// Random counter-clockwise triangles of the map, some of them spanning it corner to corner.
std::vector<std::vector<GridPoint>> RandomTriangles(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<GridPoint>> triangles = {
      {{0, 0}, {0, height - 1}, {width - 1, height - 1}},
      {{0, 0}, {width - 1, height - 1}, {width - 1, 0}}};
  while (triangles.size() < 300) {
    // Mostly small triangles, as the mesher makes them.
    const int reach = triangles.size() % 3 == 0 ? std::max(width, height) : 9;
    const GridPoint a{static_cast<int>(random() % width), static_cast<int>(random() % height)};
    GridPoint b{
        std::clamp(a.x + static_cast<int>(random() % (2 * reach + 1)) - reach, 0, width - 1),
        std::clamp(a.y + static_cast<int>(random() % (2 * reach + 1)) - reach, 0, height - 1)};
    GridPoint c{
        std::clamp(a.x + static_cast<int>(random() % (2 * reach + 1)) - reach, 0, width - 1),
        std::clamp(a.y + static_cast<int>(random() % (2 * reach + 1)) - reach, 0, height - 1)};
    if (Turn(a, b, c) == 0) continue;
    if (Turn(a, b, c) < 0) std::swap(b, c);
    triangles.push_back({a, b, c});
  }
  return triangles;
}

template <typename Height, typename Lane>
void ExpectLoopsFindTheWorstPoint(const Map<Height>& map, std::int64_t maxValue, unsigned seed) {
  std::vector<std::int32_t> first(map.height), last(map.height);
  for (const std::vector<GridPoint>& corners : RandomTriangles(map.width, map.height, seed)) {
    const TriangleTerms t = Terms(map, corners[0], corners[1], corners[2]);
    // 32-bit lanes are only asked for where they are exact.
    if (sizeof(Lane) == 4 && maxValue * t.twiceArea >= (std::int64_t{1} << 30)) continue;
    SCOPED_TRACE(::testing::Message()
                 << "triangle (" << corners[0].x << "," << corners[0].y << ") (" << corners[1].x
                 << "," << corners[1].y << ") (" << corners[2].x << "," << corners[2].y << ")");
    const BestPoint expected = PointByPoint(map, t);
    const auto expectFound = [&](BestPoint found) {
      EXPECT_EQ(found.error, expected.error);
      EXPECT_EQ(found.index, expected.index);
    };
    // The sixteen-lane loops exist for 32-bit lanes, and run where the processor has them.
    const bool wide = sizeof(Lane) == 4 && WideLanes();
    expectFound(ScanBox<Height, Lane>(map.values.data(), map.width, t));
    if (wide) expectFound(WideScanBox(map.values.data(), map.width, t));
    if (t.right - t.left < 8)
      expectFound(ScanColumn<Height, Lane>(map.values.data(), map.width, t));
    for (int y = t.top; y <= t.bottom; ++y) {
      first[y] = t.right + 1;
      last[y] = t.right;
      for (int x = t.right; x >= t.left; --x)
        if (Owns(t, x, y)) first[y] = x;
      for (int x = t.left; x <= t.right; ++x)
        if (Owns(t, x, y)) last[y] = x;
    }
    expectFound(ScanSpans<Height, Lane>(map.values.data(), map.width, t, t.top, t.bottom,
                                        first.data(), last.data()));
    if (wide)
      expectFound(WideScanSpans(map.values.data(), map.width, t, t.top, t.bottom, first.data(),
                                last.data()));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ScanKernelsTest, LoopsFindTheFirstPointOfLargestError) {
  {
    SCOPED_TRACE("bytes");
    const Map<std::uint8_t> map = RandomMap<std::uint8_t>(37, 29, 255, 1);
    ExpectLoopsFindTheWorstPoint<std::uint8_t, std::int32_t>(map, 255, 2);
    ExpectLoopsFindTheWorstPoint<std::uint8_t, std::int64_t>(map, 255, 3);
  }
  {
    // Few levels: many points share the largest error, and the first must win.
    SCOPED_TRACE("few levels");
    const Map<std::uint8_t> map = RandomMap<std::uint8_t>(23, 17, 2, 4);
    ExpectLoopsFindTheWorstPoint<std::uint8_t, std::int32_t>(map, 2, 5);
  }
  {
    SCOPED_TRACE("16-bit");
    const Map<std::uint16_t> map = RandomMap<std::uint16_t>(41, 13, 65535, 6);
    ExpectLoopsFindTheWorstPoint<std::uint16_t, std::int32_t>(map, 65535, 7);
    ExpectLoopsFindTheWorstPoint<std::uint16_t, std::int64_t>(map, 65535, 8);
  }
  {
    // Large triangles of deep heights overflow 32 bits: only 64-bit lanes are exact there.
    SCOPED_TRACE("16-bit, large");
    const Map<std::uint16_t> map = RandomMap<std::uint16_t>(301, 211, 65535, 9);
    ExpectLoopsFindTheWorstPoint<std::uint16_t, std::int64_t>(map, 65535, 10);
  }
}

}  // namespace
}  // namespace skyloom
