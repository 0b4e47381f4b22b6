// Fuzz target: terra's mesher on small height maps. Whatever the heights and the target, the
// triangles must tile the grid: each turns counter-clockwise, together they cover its area exactly,
// every grid point is a vertex, on an edge or strictly inside one triangle alone, neighbours are
// mutual, the rim has none, and no vertex lies strictly inside a neighbour's circumcircle.
//
// Input bytes: width - 2, height - 2 (each taken modulo 15, so sides of 2 to 16 points), the
// vertex target (two bytes), the largest height (two bytes), the error bound in sixteenths, then
// two bytes per height, row by row; missing bytes read as 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "terra/height_map.h"
#include "terra/mesher.h"
#include "terra/predicates.h"

namespace {

// Sides of at most 16 points keep a run well under a millisecond, so the fuzzer tries many shapes.
constexpr int kSideChoices = 15;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return next_ < size_ ? data_[next_++] : 0; }
  std::uint16_t Next16() { return static_cast<std::uint16_t>(Next() << 8 | Next()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyloom;
  Bytes bytes(data, size);
  HeightMap map;
  map.width = kMinMapSide + bytes.Next() % kSideChoices;
  map.height = kMinMapSide + bytes.Next() % kSideChoices;
  const std::int64_t target = bytes.Next16();
  map.maxValue = 1 + bytes.Next16() % kMaxHeight;
  const double maxError = bytes.Next() / 16.0;
  for (std::int64_t i = 0; i < map.pointCount(); ++i) {
    map.values.push_back(static_cast<std::uint16_t>(bytes.Next16() % (map.maxValue + 1)));
  }

  Mesher mesher(map);
  mesher.Run(target, maxError);
  const std::vector<std::int32_t>& vertices = mesher.vertices();
  const std::vector<std::int32_t>& corners = mesher.triangles();
  const std::vector<std::int32_t>& twins = mesher.neighbours();

  // Vertices: distinct grid points, at least the corners, at most the target when above 4.
  const std::int64_t points = map.pointCount();
  FUZZ_CHECK(vertices.size() >= 4);
  FUZZ_CHECK(static_cast<std::int64_t>(vertices.size()) <= std::max<std::int64_t>(4, target));
  std::vector<int> isVertex(points, 0);
  for (const std::int32_t v : vertices) {
    FUZZ_CHECK(v >= 0 && v < points);
    FUZZ_CHECK(++isVertex[v] == 1);
  }

  // Triangles: counter-clockwise, areas summing to the grid's.
  FUZZ_CHECK(corners.size() % 3 == 0 && twins.size() == corners.size());
  const auto point = [&](std::int32_t halfEdge) {
    const std::int32_t v = corners[halfEdge];
    FUZZ_CHECK(v >= 0 && v < static_cast<std::int32_t>(vertices.size()));
    return map.PointOf(vertices[v]);
  };
  const auto next = [](std::int32_t halfEdge) {
    return halfEdge % 3 == 2 ? halfEdge - 2 : halfEdge + 1;
  };
  std::int64_t doubledArea = 0;
  for (std::size_t t = 0; t < corners.size(); t += 3) {
    const std::int64_t turn = Turn(point(t), point(t + 1), point(t + 2));
    FUZZ_CHECK(turn > 0);
    doubledArea += turn;
  }
  FUZZ_CHECK(doubledArea == 2 * std::int64_t{map.width - 1} * (map.height - 1));

  // Every grid point: a vertex, on some triangle's edge, or strictly inside exactly one triangle.
  // Each triangle looks only at the grid points of its bounding box.
  std::vector<int> inside(points, 0), onEdge(points, 0);
  for (std::size_t t = 0; t < corners.size(); t += 3) {
    const GridPoint p0 = point(t), p1 = point(t + 1), p2 = point(t + 2);
    for (std::int32_t y = std::min({p0.y, p1.y, p2.y}); y <= std::max({p0.y, p1.y, p2.y}); ++y) {
      for (std::int32_t x = std::min({p0.x, p1.x, p2.x}); x <= std::max({p0.x, p1.x, p2.x}); ++x) {
        const GridPoint p{x, y};
        const std::int64_t a = Turn(p0, p1, p), b = Turn(p1, p2, p), c = Turn(p2, p0, p);
        if (a > 0 && b > 0 && c > 0) ++inside[y * map.width + x];
        if (a >= 0 && b >= 0 && c >= 0 && (a == 0 || b == 0 || c == 0)) ++onEdge[y * map.width + x];
      }
    }
  }
  for (std::int64_t index = 0; index < points; ++index) {
    FUZZ_CHECK(inside[index] <= 1);
    FUZZ_CHECK(inside[index] + onEdge[index] >= 1);
    FUZZ_CHECK(inside[index] == 0 || (onEdge[index] == 0 && isVertex[index] == 0));
  }

  // Neighbours: mutual, running the other way, none on the rim, and locally Delaunay.
  for (std::int32_t h = 0; h < static_cast<std::int32_t>(twins.size()); ++h) {
    const GridPoint from = point(h), to = point(next(h));
    const std::int32_t twin = twins[h];
    if (twin < 0) {
      const bool onRim = (from.x == to.x && (from.x == 0 || from.x == map.width - 1)) ||
                         (from.y == to.y && (from.y == 0 || from.y == map.height - 1));
      FUZZ_CHECK(onRim);
      continue;
    }
    FUZZ_CHECK(twin < static_cast<std::int32_t>(twins.size()) && twins[twin] == h);
    FUZZ_CHECK(point(twin).x == to.x && point(twin).y == to.y);
    FUZZ_CHECK(point(next(twin)).x == from.x && point(next(twin)).y == from.y);
    const std::int32_t triangle = h - h % 3;
    const GridPoint opposite = point(next(next(twin)));
    FUZZ_CHECK(InCircle(point(triangle), point(triangle + 1), point(triangle + 2), opposite) <= 0);
  }
  return 0;
}
