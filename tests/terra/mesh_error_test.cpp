// Mesh error over all grid points, on maps small enough to work out by hand.
#include "terra/mesh_error.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/terra/terra_fixtures.h"

namespace skyloom {
namespace {

TEST(MeshErrorTest, CountsEveryPointOnceAgainstItsTrianglesPlane) {
  // Corners 0 and two raised points, meshed by the corners alone:
  //   0 3 0
  //   0 9 0      errors 3 and 9 over 9 points: largest 9, RMS sqrt(90 / 9)
  //   0 0 0
  const HeightMap map = testing::MakeMap(3, 3, 9, [](int x, int y) {
    return x == 1 && y == 1 ? 9 : x == 1 && y == 0 ? 3 : 0;
  });
  const MeshError error = MeasureMeshError(map, {0, 2, 8, 6}, {0, 3, 2, 0, 2, 1});
  EXPECT_EQ(error.largest, 9.0);
  EXPECT_DOUBLE_EQ(error.rms, std::sqrt(10.0));
}

TEST(MeshErrorTest, MeasuresAgainstTheInterpolatedSurface) {
  // A ramp 0, 10, 20, 30 along x stands for the plane; the middle row dips to 0 at x = 1:
  //   0 10 20 30
  //   0  0 20 30      one error of 10 over 12 points
  //   0 10 20 30
  const HeightMap map =
      testing::MakeMap(4, 3, 30, [](int x, int y) { return x == 1 && y == 1 ? 0 : 10 * x; });
  const MeshError error = MeasureMeshError(map, {0, 3, 11, 8}, {0, 3, 2, 0, 2, 1});
  EXPECT_EQ(error.largest, 10.0);
  EXPECT_DOUBLE_EQ(error.rms, std::sqrt(100.0 / 12.0));
}

}  // namespace
}  // namespace skyloom
