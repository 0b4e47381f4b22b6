// Small height maps for the mesher's tests, their PGM bytes, and an exact check of a mesh.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "terra/edge_rule.h"
#include "terra/height_map.h"
#include "terra/predicates.h"

namespace skyloom::testing {

inline HeightMap MakeMap(int width, int height, int maxValue,
                         const std::function<int(int x, int y)>& heightAt) {
  HeightMap map;
  map.width = width;
  map.height = height;
  map.maxValue = maxValue;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      map.values.push_back(static_cast<std::uint16_t>(heightAt(x, y)));
  return map;
}

// Uniform noise from a fixed seed (raw engine output, the same on every platform).
inline HeightMap NoiseMap(int width, int height, int maxValue, unsigned seed) {
  std::mt19937 random(seed);
  return MakeMap(width, height, maxValue, [&](int, int) {
    return static_cast<int>(random() % static_cast<unsigned>(maxValue + 1));
  });
}

// A smooth hill with a little noise: large flat-ish areas and detail, like a real picture.
inline HeightMap HillMap(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  return MakeMap(width, height, 255, [&](int x, int y) {
    const int dx = x - width / 3, dy = y - height / 2;
    const int hill = 200 - (dx * dx + 2 * dy * dy) * 200 / (width * width / 4 + 1);
    const int value = (hill > 0 ? hill : 0) + static_cast<int>(random() % 8);
    return value > 255 ? 255 : value;
  });
}

inline std::string PlainPgm(const HeightMap& map) {
  std::string text = "P2\n" + std::to_string(map.width) + " " + std::to_string(map.height) + "\n" +
                     std::to_string(map.maxValue) + "\n";
  for (const std::uint16_t value : map.values) text += std::to_string(value) + " ";
  return text + "\n";
}

inline std::string BinaryPgm(const HeightMap& map) {
  std::string bytes = "P5\n" + std::to_string(map.width) + " " + std::to_string(map.height) + "\n" +
                      std::to_string(map.maxValue) + "\n";
  for (const std::uint16_t value : map.values) {
    if (map.maxValue > 255) bytes += static_cast<char>(value >> 8);
    bytes += static_cast<char>(value & 0xFF);
  }
  return bytes;
}

// The exact error of grid point `index` against the plane of the triangle a, b, c, as the
// fraction numerator / twiceArea.
struct ExactError {
  std::int64_t numerator = 0;
  std::int64_t twiceArea = 1;
  bool operator<(const ExactError& other) const {
    return static_cast<__int128>(numerator) * other.twiceArea <
           static_cast<__int128>(other.numerator) * twiceArea;
  }
  bool operator==(const ExactError& other) const {
    return static_cast<__int128>(numerator) * other.twiceArea ==
           static_cast<__int128>(other.numerator) * twiceArea;
  }
};

inline ExactError ErrorAt(const HeightMap& map, GridPoint a, GridPoint b, GridPoint c,
                          GridPoint p) {
  const auto z = [&](GridPoint q) -> std::int64_t {
    return map.values[static_cast<std::size_t>(q.y) * map.width + q.x];
  };
  ExactError error;
  error.twiceArea = Turn(a, b, c);
  const std::int64_t plane = z(a) * Turn(b, c, p) + z(b) * Turn(c, a, p) + z(c) * Turn(a, b, p);
  const std::int64_t difference = z(p) * error.twiceArea - plane;
  error.numerator = difference < 0 ? -difference : difference;
  return error;
}

// The point of largest error over the whole mesh, found by brute force: every point in or on
// every triangle. Of equal errors the smallest index; -1 when the mesh is exact.
inline std::int32_t WorstPoint(const HeightMap& map, const std::vector<std::int32_t>& vertices,
                               const std::vector<std::int32_t>& triangles) {
  ExactError worst;
  std::int32_t worstIndex = -1;
  for (std::size_t i = 0; i < triangles.size(); i += 3) {
    const GridPoint a = map.PointOf(vertices[triangles[i]]);
    const GridPoint b = map.PointOf(vertices[triangles[i + 1]]);
    const GridPoint c = map.PointOf(vertices[triangles[i + 2]]);
    for (int y = std::min({a.y, b.y, c.y}); y <= std::max({a.y, b.y, c.y}); ++y) {
      for (int x = std::min({a.x, b.x, c.x}); x <= std::max({a.x, b.x, c.x}); ++x) {
        const GridPoint p{x, y};
        if (Turn(a, b, p) < 0 || Turn(b, c, p) < 0 || Turn(c, a, p) < 0) continue;
        const ExactError error = ErrorAt(map, a, b, c, p);
        const std::int32_t index = y * map.width + x;
        if (error.numerator == 0) continue;
        if (worst < error || (error == worst && index < worstIndex)) {
          worst = error;
          worstIndex = index;
        }
      }
    }
  }
  return worstIndex;
}

// Checks that the triangles tile the grid rectangle: each turns counter-clockwise on the picture,
// their areas add up to the rectangle's, and every grid point that is not a vertex is owned by
// exactly one triangle. With `neighbours` (the mesher's half-edge twins) also checks that twins
// match, that only rim sides lack a twin, and that every shared side is Delaunay.
inline void ExpectTiling(const HeightMap& map, const std::vector<std::int32_t>& vertices,
                         const std::vector<std::int32_t>& triangles,
                         const std::vector<std::int32_t>* neighbours = nullptr) {
  const auto corner = [&](std::size_t halfEdge) {
    return map.PointOf(vertices[triangles[halfEdge]]);
  };
  const auto next = [](std::size_t e) { return e % 3 == 2 ? e - 2 : e + 1; };
  std::int64_t area = 0;
  std::vector<int> owners(static_cast<std::size_t>(map.pointCount()), 0);
  for (std::size_t i = 0; i < triangles.size(); i += 3) {
    const GridPoint a = corner(i), b = corner(i + 1), c = corner(i + 2);
    ASSERT_GT(Turn(a, b, c), 0) << "triangle " << i / 3 << " is not counter-clockwise";
    area += Turn(a, b, c);
    const EdgeFunction edges[3] = {MakeEdgeFunction(b, c, map.width, map.height),
                                   MakeEdgeFunction(c, a, map.width, map.height),
                                   MakeEdgeFunction(a, b, map.width, map.height)};
    for (int y = std::min({a.y, b.y, c.y}); y <= std::max({a.y, b.y, c.y}); ++y)
      for (int x = std::min({a.x, b.x, c.x}); x <= std::max({a.x, b.x, c.x}); ++x)
        if (edges[0].At(x, y) >= edges[0].bias && edges[1].At(x, y) >= edges[1].bias &&
            edges[2].At(x, y) >= edges[2].bias)
          ++owners[static_cast<std::size_t>(y) * map.width + x];
  }
  EXPECT_EQ(area, 2 * std::int64_t{map.width - 1} * (map.height - 1));
  std::vector<bool> isVertex(owners.size(), false);
  for (const std::int32_t v : vertices) isVertex[static_cast<std::size_t>(v)] = true;
  for (std::size_t p = 0; p < owners.size(); ++p) {
    if (!isVertex[p]) {
      ASSERT_EQ(owners[p], 1) << "grid point " << p << " owned " << owners[p] << " times";
    }
  }

  if (neighbours == nullptr) return;
  ASSERT_EQ(neighbours->size(), triangles.size());
  for (std::size_t e = 0; e < triangles.size(); ++e) {
    const std::int32_t twin = (*neighbours)[e];
    const GridPoint from = corner(e), to = corner(next(e));
    if (twin < 0) {
      const bool onRim = (from.x == to.x && (from.x == 0 || from.x == map.width - 1)) ||
                         (from.y == to.y && (from.y == 0 || from.y == map.height - 1));
      EXPECT_TRUE(onRim) << "half-edge " << e << " has no twin but is inside the grid";
      continue;
    }
    const auto t = static_cast<std::size_t>(twin);
    ASSERT_EQ((*neighbours)[t], static_cast<std::int32_t>(e));
    ASSERT_EQ(triangles[t], triangles[next(e)]);
    ASSERT_EQ(triangles[next(t)], triangles[e]);
    const GridPoint apex = corner(next(next(e))), across = corner(next(next(t)));
    EXPECT_LE(InCircle(from, to, apex, across), 0) << "half-edge " << e << " is not Delaunay";
  }
}

}  // namespace skyloom::testing
