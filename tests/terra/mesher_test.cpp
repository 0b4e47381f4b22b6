// Greedy insertion: small maps with a known mesh, and on random maps, at every step, the exact
// worst point inserted next and a Delaunay tiling of the grid.
#include "terra/mesher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terra/mesh_error.h"
#include "tests/terra/terra_fixtures.h"

namespace skyloom {
namespace {

using testing::ExpectTiling;
using testing::MakeMap;

struct SmallMapCase {
  const char* name;
  HeightMap map;
  std::int64_t target;
  std::vector<std::int32_t> expectedVertices;  // grid indices in insertion order
  std::size_t expectedTriangles;
};

TEST(MesherTest, SmallMapsGiveTheirKnownMeshes) {
  const SmallMapCase cases[] = {
      // Flat: the corners alone are exact.
      {"flat", MakeMap(6, 5, 255, [](int, int) { return 7; }), 100, {0, 5, 29, 24}, 2},
      {"black",
       MakeMap(640, 480, 255, [](int, int) { return 0; }),
       1000,
       {0, 639, 480 * 640 - 1, 479 * 640},
       2},
      // A ramp is a plane: exact with the corners, however many points are asked for.
      {"ramp",
       MakeMap(9, 7, 255, [](int x, int y) { return 3 * x + 20 * y + 5; }),
       63,
       {0, 8, 62, 54},
       2},
      // One spike is inserted first. It lies on the diagonal from (0, 0) to (6, 4), so the two
      // triangles become four.
      //   0 . . . . . 6
      //   . . . . . . .
      //   . . . # . . .      # = 200 at (3, 2), index 17
      //   . . . . . . .
      //  28 . . . . . 34
      {"spike",
       MakeMap(7, 5, 255, [](int x, int y) { return x == 3 && y == 2 ? 200 : 0; }),
       5,
       {0, 6, 34, 28, 17},
       4},
      // Off the diagonal it splits one triangle into three.
      {"spike inside",
       MakeMap(7, 5, 255, [](int x, int y) { return x == 4 && y == 1 ? 90 : 0; }),
       5,
       {0, 6, 34, 28, 11},
       4},
      // 2 x 2: nothing but corners.
      {"smallest", MakeMap(2, 2, 9, [](int x, int y) { return x + 3 * y; }), 10, {0, 1, 3, 2}, 2},
      // The target caps the count; the first point of a 2-wide strip lies on its rim.
      {"target",
       MakeMap(2, 9, 255, [](int, int y) { return y == 4 ? 90 : 0; }),
       5,
       {0, 1, 17, 16, 8},
       3},
  };
  for (const SmallMapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mesher mesher(c.map);
    mesher.Run(c.target, 0.0);
    EXPECT_EQ(mesher.vertices(), c.expectedVertices);
    EXPECT_EQ(mesher.triangles().size(), 3 * c.expectedTriangles);
    ExpectTiling(c.map, mesher.vertices(), mesher.triangles(), &mesher.neighbours());
  }
}

// A step between columns 1 and 2 of a 4 x 2 map. The corners' planes agree: height 100 x / 3.
//
//   x:  0   1   2   3
//       0   0  100 100      the errors at columns 1 and 2 are all 100 / 3
//       0   0  100 100
//
// Of the four equal worst points the first in row order, (1, 0), goes first; it lies on the top
// rim, and after the flip it causes, (2, 0) is worst with error 50.
TEST(MesherTest, EqualErrorsGoToTheSmallestIndex) {
  const HeightMap map = MakeMap(4, 2, 255, [](int x, int) { return x >= 2 ? 100 : 0; });
  Mesher mesher(map);
  EXPECT_EQ(mesher.NextPoint(), 1);
  ASSERT_TRUE(mesher.InsertNext(0.0));
  EXPECT_EQ(mesher.NextPoint(), 2);
  mesher.Run(100, 0.0);
  EXPECT_EQ(MeasureMeshError(map, mesher.vertices(), mesher.triangles()).largest, 0.0);
  ExpectTiling(map, mesher.vertices(), mesher.triangles(), &mesher.neighbours());
}

TEST(MesherTest, ErrorThresholdStopsEarly) {
  // A single bump of 10 over a plane: with a threshold of 10 nothing is inserted, below it is.
  const HeightMap map = MakeMap(5, 5, 255, [](int x, int y) { return x == 2 && y == 2 ? 10 : 0; });
  Mesher atTen(map);
  atTen.Run(25, 10.0);
  EXPECT_EQ(atTen.vertices().size(), 4u);
  Mesher belowTen(map);
  belowTen.Run(25, 9.5);
  EXPECT_EQ(belowTen.vertices().size(), 5u);
}

struct RandomCase {
  const char* name;
  HeightMap map;
};

// Every insertion takes the exact worst point of the whole mesh, and after it the triangles
// still tile the grid and are Delaunay; run to the end, every point is a vertex.
TEST(MesherTest, EveryStepInsertsTheWorstPointOfTheMesh) {
  const RandomCase cases[] = {
      {"noise", testing::NoiseMap(13, 11, 255, 1)},
      {"deep noise", testing::NoiseMap(9, 14, 65535, 2)},
      {"few levels", testing::NoiseMap(17, 9, 2, 3)},
      {"hill", testing::HillMap(21, 15, 4)},
      {"strip", testing::NoiseMap(2, 23, 255, 5)},
      {"row", testing::NoiseMap(19, 2, 255, 6)},
  };
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mesher mesher(c.map);
    int steps = 0;
    while (true) {
      const std::int32_t worst = testing::WorstPoint(c.map, mesher.vertices(), mesher.triangles());
      ASSERT_EQ(mesher.NextPoint(), worst) << "at step " << steps;
      if (!mesher.InsertNext(0.0)) break;
      ASSERT_EQ(mesher.vertices().back(), worst);
      ExpectTiling(c.map, mesher.vertices(), mesher.triangles(), &mesher.neighbours());
      if (::testing::Test::HasFatalFailure()) return;
      ++steps;
    }
    EXPECT_EQ(MeasureMeshError(c.map, mesher.vertices(), mesher.triangles()).largest, 0.0);
  }
}

// The same on maps large enough that big triangles are searched block by block, with 16-bit
// heights (64-bit row errors) and with smooth 8-bit heights (32-bit row errors, many blocks
// skipped).
TEST(MesherTest, BlockSearchFindsTheWorstPointToo) {
  const RandomCase cases[] = {
      {"deep noise", testing::NoiseMap(200, 150, 65535, 41)},
      {"hill", testing::HillMap(240, 160, 42)},
      {"flat with a dent", MakeMap(180, 130, 255,
                                   [](int x, int y) {
                                     return (x - 120) * (x - 120) + (y - 40) * (y - 40) < 30 ? 100
                                                                                             : 200;
                                   })},
  };
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mesher mesher(c.map);
    for (int step = 0; step < 120; ++step) {
      const std::int32_t worst = testing::WorstPoint(c.map, mesher.vertices(), mesher.triangles());
      ASSERT_EQ(mesher.NextPoint(), worst) << "at step " << step;
      if (!mesher.InsertNext(0.0)) break;
    }
    ExpectTiling(c.map, mesher.vertices(), mesher.triangles(), &mesher.neighbours());
  }
}

// On 640 x 480 points of 16-bit heights two different errors can round to the same double, and
// the heap compares such ties exactly. Two levels only, so that many errors are equal.
TEST(MesherTest, DeepLargeMapsBreakTiesExactly) {
  std::mt19937 random(51);
  const HeightMap map =
      MakeMap(640, 480, 65535, [&](int, int) { return random() % 3 == 0 ? 65535 : 0; });
  Mesher mesher(map);
  for (int step = 0; step < 25; ++step) {
    const std::int32_t worst = testing::WorstPoint(map, mesher.vertices(), mesher.triangles());
    ASSERT_EQ(mesher.NextPoint(), worst) << "at step " << step;
    if (!mesher.InsertNext(0.0)) break;
  }
}

// Heights kept as bytes (a maximum up to 255) or as 16-bit values, and errors worked out in 32- or
// 64-bit lanes, make the same mesh: the same values under a larger maximum.
TEST(MesherTest, HeightDepthDoesNotChangeTheMesh) {
  const HeightMap bytes = testing::HillMap(300, 200, 31);
  HeightMap deep = bytes;
  deep.maxValue = 65535;
  Mesher shallowMesher(bytes), deepMesher(deep);
  shallowMesher.Run(3000, 0.0);
  deepMesher.Run(3000, 0.0);
  EXPECT_EQ(shallowMesher.vertices(), deepMesher.vertices());
  EXPECT_EQ(shallowMesher.triangles(), deepMesher.triangles());
}

TEST(MesherTest, LargerMapsMeetTheTargetAndStaySound) {
  const RandomCase cases[] = {
      {"noise", testing::NoiseMap(64, 48, 255, 11)},
      {"hill", testing::HillMap(80, 60, 12)},
  };
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::int64_t target : {4, 5, 50, 600}) {
      Mesher mesher(c.map);
      mesher.Run(target, 0.0);
      EXPECT_EQ(static_cast<std::int64_t>(mesher.vertices().size()), target);
      // Euler: v vertices with h of them on the rim give 2v - h - 2 triangles.
      std::int64_t onRim = 0;
      for (const std::int32_t v : mesher.vertices()) {
        const GridPoint p = c.map.PointOf(v);
        onRim += p.x == 0 || p.y == 0 || p.x == c.map.width - 1 || p.y == c.map.height - 1;
      }
      EXPECT_EQ(static_cast<std::int64_t>(mesher.triangles().size() / 3), 2 * target - onRim - 2);
      ExpectTiling(c.map, mesher.vertices(), mesher.triangles(), &mesher.neighbours());
    }
  }
}

TEST(MesherTest, SameInputGivesTheSameMesh) {
  const HeightMap map = testing::NoiseMap(40, 30, 7, 21);  // few levels: many equal errors
  Mesher first(map), second(map);
  first.Run(300, 0.0);
  second.Run(300, 0.0);
  EXPECT_EQ(first.vertices(), second.vertices());
  EXPECT_EQ(first.triangles(), second.triangles());
}

}  // namespace
}  // namespace skyloom
