// Colour maps: the candidate search against a brute-force scan, and greedy insertion that sees
// hue edges a grey map hides.
#include "terra/color_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "terra/mesher.h"
#include "tests/terra/terra_fixtures.h"

namespace skyloom {
namespace {

HeightMap ColorMap(int width, int height, const std::function<int(int x, int y, int k)>& value) {
  HeightMap map;
  map.width = width;
  map.height = height;
  map.maxValue = 255;
  map.channels = 3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int sum = 0;
      for (int k = 0; k < 3; ++k) {
        map.colors.push_back(static_cast<std::uint16_t>(value(x, y, k)));
        sum += value(x, y, k);
      }
      map.values.push_back(static_cast<std::uint16_t>(sum / 3));
    }
  return map;
}

// Squared distance of point p from the colour planes of a, b, c, in double precision.
double DistanceAt(const HeightMap& map, GridPoint a, GridPoint b, GridPoint c, GridPoint p) {
  const double area = static_cast<double>(Turn(a, b, c));
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const auto z = [&](GridPoint q) { return map.colors[3 * (q.y * map.width + q.x) + k]; };
    const double plane =
        (z(a) * static_cast<double>(Turn(b, c, p)) + z(b) * static_cast<double>(Turn(c, a, p)) +
         z(c) * static_cast<double>(Turn(a, b, p))) /
        area;
    sum += (z(p) - plane) * (z(p) - plane);
  }
  return sum;
}

TEST(ColorScanTest, FindsTheFarthestPointAndTheSumOfDistances) {
  std::mt19937 random(5);
  const HeightMap map = ColorMap(40, 30, [&](int, int, int) { return int(random() % 256); });
  ColorScanner scanner(map);
  const GridPoint triangles[][3] = {{{0, 0}, {0, 29}, {39, 29}},
                                    {{3, 2}, {5, 27}, {38, 11}},
                                    {{10, 10}, {11, 12}, {13, 10}},
                                    {{0, 0}, {39, 29}, {39, 0}}};
  for (const auto& t : triangles) {
    // The owned points by the edge rule, every one of them tested.
    double largest = 0, total = 0;
    const EdgeFunction sides[3] = {MakeEdgeFunction(t[1], t[2], map.width, map.height),
                                   MakeEdgeFunction(t[2], t[0], map.width, map.height),
                                   MakeEdgeFunction(t[0], t[1], map.width, map.height)};
    for (int y = 0; y < map.height; ++y)
      for (int x = 0; x < map.width; ++x) {
        bool owned = true;
        for (const EdgeFunction& side : sides) owned = owned && side.At(x, y) >= side.bias;
        if (!owned) continue;
        const double d = DistanceAt(map, t[0], t[1], t[2], {x, y});
        total += d;
        largest = std::max(largest, d);
      }
    const ColorCandidate found = scanner.Find(t[0], t[1], t[2]);
    ASSERT_GE(found.index, 0);
    EXPECT_NEAR(DistanceAt(map, t[0], t[1], t[2], map.PointOf(found.index)), largest,
                1e-4 * largest);
    EXPECT_NEAR(found.priority, total, 1e-4 * total);
  }
}

TEST(ColorScanTest, APlaneInEveryChannelHasNoCandidate) {
  const HeightMap map = ColorMap(9, 7, [](int x, int y, int k) { return 10 * x + 3 * y + 20 * k; });
  ColorScanner scanner(map);
  EXPECT_EQ(scanner.Find({0, 0}, {0, 6}, {8, 6}).index, -1);
}

// Four triangles tiling the map, two of them sharing the level side at row 15; black at their
// corners, so that every plane is 0 and a point's distance is its own squared colour:
//
//   (0,0) ------------- (39,0)
//     |  \      T2        |
//     |  T1  \            |
//   (0,15) ------------ (39,15)
//     |  \      T4        |
//     |  T3  \            |
//   (0,29) ------------ (39,29)
//
// The shares add up to every point once, and of equal largest distances the first in row order
// is the candidate.
TEST(ColorScanTest, ATilingCountsEveryPointOnceAndTheFirstOfEqualMaximaIsTheCandidate) {
  std::mt19937 random(7);
  const GridPoint corners[] = {{0, 0}, {39, 0}, {0, 15}, {39, 15}, {0, 29}, {39, 29}};
  const GridPoint spikes[] = {{2, 12}, {2, 8}, {35, 5}, {30, 3}, {20, 3}, {8, 20}, {3, 20}};
  const HeightMap map = ColorMap(40, 30, [&](int x, int y, int) {
    const GridPoint p{x, y};
    for (const GridPoint& c : corners)
      if (c.x == p.x && c.y == p.y) return 0;
    for (const GridPoint& s : spikes)
      if (s.x == p.x && s.y == p.y) return 200;
    return static_cast<int>(random() % 100);
  });
  double everyPoint = 0;
  for (const std::uint16_t value : map.colors) everyPoint += static_cast<double>(value) * value;

  ColorScanner scanner(map);
  const GridPoint tiling[][3] = {{{0, 0}, {0, 15}, {39, 15}},
                                 {{0, 0}, {39, 15}, {39, 0}},
                                 {{0, 15}, {0, 29}, {39, 29}},
                                 {{0, 15}, {39, 29}, {39, 15}}};
  double total = 0;
  std::vector<std::int32_t> candidates;
  for (const auto& t : tiling) {
    const ColorCandidate found = scanner.Find(t[0], t[1], t[2]);
    total += found.priority;
    candidates.push_back(found.index);
  }
  EXPECT_NEAR(total, everyPoint, 1e-5 * everyPoint);
  // T1 holds two spikes in one column, (2, 8) first; T2 three, (20, 3) first; T3 two in one
  // row, (3, 20) first.
  EXPECT_EQ(candidates[0], 8 * 40 + 2);
  EXPECT_EQ(candidates[1], 3 * 40 + 20);
  EXPECT_EQ(candidates[2], 20 * 40 + 3);
}

TEST(ColorScanTest, TheMesherFollowsAHueEdgeThatGreyLevelsHide) {
  // Red on the left, green on the right: the grey is one flat level everywhere.
  const HeightMap map =
      ColorMap(32, 24, [](int x, int, int k) { return k == (x < 13 ? 0 : 1) ? 150 : 0; });
  HeightMap grey = map;
  grey.channels = 1;
  grey.colors.clear();
  Mesher greyMesher(grey);
  greyMesher.Run(50, 0.0);
  EXPECT_EQ(greyMesher.vertices().size(), 4u);

  Mesher colorMesher(map);
  colorMesher.Run(50, 0.0);
  ASSERT_GT(colorMesher.vertices().size(), 4u);
  testing::ExpectTiling(map, colorMesher.vertices(), colorMesher.triangles(),
                        &colorMesher.neighbours());
  // Every inserted point lies beside the edge, in column 12 or 13.
  for (std::size_t v = 4; v < colorMesher.vertices().size(); ++v) {
    const int x = map.PointOf(colorMesher.vertices()[v]).x;
    EXPECT_TRUE(x == 12 || x == 13) << "vertex " << v << " in column " << x;
  }
}

// The squared colour error of a whole mesh: the sum of its triangles' shares.
double MeshColorError(const HeightMap& map, const Mesher& mesher) {
  ColorScanner scanner(map);
  double total = 0;
  const auto& t = mesher.triangles();
  for (std::size_t i = 0; i < t.size(); i += 3)
    total +=
        scanner
            .Find(map.PointOf(mesher.vertices()[t[i]]), map.PointOf(mesher.vertices()[t[i + 1]]),
                  map.PointOf(mesher.vertices()[t[i + 2]]))
            .priority;
  return total;
}

TEST(ColorScanTest, FlipsLowerTheErrorAndKeepATiling) {
  std::mt19937 random(9);
  const HeightMap map = ColorMap(48, 36, [&](int x, int y, int k) {
    // Diagonal hue bands with noise: edges that a Delaunay mesh crosses at an angle.
    return ((x + 2 * y + 7 * k) / 9 % 2) * 180 + static_cast<int>(random() % 30);
  });
  Mesher mesher(map);
  mesher.Run(120, 0.0);
  const double before = MeshColorError(map, mesher);
  const std::vector<std::int32_t> vertices = mesher.vertices();
  const std::vector<std::int32_t> delaunay = mesher.triangles();
  mesher.FlipToLowerError(2);
  EXPECT_EQ(mesher.vertices(), vertices);
  EXPECT_EQ(mesher.triangles().size(), delaunay.size());
  EXPECT_NE(mesher.triangles(), delaunay);
  testing::ExpectTiling(map, mesher.vertices(), mesher.triangles());
  EXPECT_LT(MeshColorError(map, mesher), 0.97 * before);

  // A grey map is left alone.
  HeightMap grey = map;
  grey.channels = 1;
  grey.colors.clear();
  Mesher greyMesher(grey);
  greyMesher.Run(120, 0.0);
  const std::vector<std::int32_t> triangles = greyMesher.triangles();
  greyMesher.FlipToLowerError(2);
  EXPECT_EQ(greyMesher.triangles(), triangles);
}

}  // namespace
}  // namespace skyloom
