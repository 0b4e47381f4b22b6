// The wrap: grid points to directions against the longitude and latitude written out by hand, and
// back again.
#include "sphere/wrap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skyloom {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct KnownPoint {
  double gridX, gridY;
  Direction expected;
};

TEST(Wrap, LandmarksLieWhereTheWrapPutsThem) {
  const double half = std::sqrt(0.5);
  const KnownPoint cases[] = {
      {320, 240, {0, 0, 1}},          // the middle of the picture, straight ahead
      {480, 240, {1, 0, 0}},          // a quarter turn towards larger x: to the right
      {160, 240, {-1, 0, 0}},         // and to the left
      {0, 240, {0, 0, -1}},           // the seam, behind
      {640, 240, {0, 0, -1}},         // its other side, the same meridian
      {400, 120, {0.5, half, 0.5}},   // longitude 45, latitude 45
      {320, 0, {0, 1, 0}},            // the top pole
      {17, 0, {0, 1, 0}},             // every point of the top row is the pole itself
      {639, 480, {0, -1, 0}},         // and of the bottom one
      {960, 240, {0, 0, 1}},          // off the grid the wrap goes on: a whole turn on
      {320, -120, {0, half, -half}},  // over the top pole, to the far side
  };
  for (const KnownPoint& c : cases) {
    const Direction d = GridToDirection(c.gridX, c.gridY);
    EXPECT_NEAR(d.x, c.expected.x, 1e-12) << c.gridX << ", " << c.gridY;
    EXPECT_NEAR(d.y, c.expected.y, 1e-12) << c.gridX << ", " << c.gridY;
    EXPECT_NEAR(d.z, c.expected.z, 1e-12) << c.gridX << ", " << c.gridY;
  }
}

TEST(Wrap, SeamColumnsAndPoleRowsMeetExactly) {
  for (double y : {0.0, 1.0, 100.5, 240.0, 479.0, 480.0}) {
    const Direction left = GridToDirection(0, y), right = GridToDirection(640, y);
    EXPECT_EQ(left.x, right.x) << y;
    EXPECT_EQ(left.y, right.y) << y;
    EXPECT_EQ(left.z, right.z) << y;
  }
  for (double x : {0.0, 99.0, 320.0, 639.0}) {
    EXPECT_EQ(GridToDirection(x, 0).x, 0) << x;
    EXPECT_EQ(GridToDirection(x, 0).z, 0) << x;
    EXPECT_EQ(GridToDirection(x, 480).y, -1) << x;
  }
}

TEST(Wrap, DirectionToGridUndoesGridToDirectionAtAnyLength) {
  for (double y = 1; y < 480; y += 23.5) {
    for (double x = 0; x < 640; x += 17.25) {
      const Direction d = GridToDirection(x, y);
      const GridPoint back = DirectionToGrid({3 * d.x, 3 * d.y, 3 * d.z});
      EXPECT_NEAR(back.x, x, 1e-9) << x << ", " << y;
      EXPECT_NEAR(back.y, y, 1e-9) << x << ", " << y;
    }
  }
  EXPECT_EQ(DirectionToGrid({0, 0, -1}).x, 0);  // the seam reads as column 0, not 640
  EXPECT_EQ(DirectionToGrid({0, 2, 0}).x, 320);
  EXPECT_EQ(DirectionToGrid({0, 2, 0}).y, 0);
}

// Every direction within the radius, sampled round the cap's rim, lies inside the range (with the
// range's wrap across the seam).
TEST(Wrap, GridRangeAroundHoldsTheWholeCap) {
  const GridPoint centres[] = {{320, 240}, {5, 200}, {600, 60}, {100, 20}, {320, 470}};
  for (const GridPoint& middle : centres) {
    for (double radius : {1.0, 10.0, 40.0}) {
      const Direction c = GridToDirection(middle.x, middle.y);
      const GridRange range = GridRangeAround(c, radius);
      // Two unit directions at right angles to c span its tangent plane.
      const Direction helper = std::abs(c.y) < 0.9 ? Direction{0, 1, 0} : Direction{1, 0, 0};
      Direction a = {c.y * helper.z - c.z * helper.y, c.z * helper.x - c.x * helper.z,
                     c.x * helper.y - c.y * helper.x};
      const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
      a = {a.x / length, a.y / length, a.z / length};
      const Direction b = {c.y * a.z - c.z * a.y, c.z * a.x - c.x * a.z, c.x * a.y - c.y * a.x};
      for (int k = 0; k < 360; ++k) {
        const double turn = k * kPi / 180, r = radius * kPi / 180;
        const double s = std::sin(r) * std::cos(turn), t = std::sin(r) * std::sin(turn);
        const GridPoint p = DirectionToGrid({std::cos(r) * c.x + s * a.x + t * b.x,
                                             std::cos(r) * c.y + s * a.y + t * b.y,
                                             std::cos(r) * c.z + s * a.z + t * b.z});
        const bool across = (p.x >= range.left - 1e-9 && p.x <= range.right + 1e-9) ||
                            (p.x + 640 <= range.right + 1e-9) || (p.x - 640 >= range.left - 1e-9);
        EXPECT_TRUE(across) << middle.x << "," << middle.y << " r " << radius << " at " << k;
        EXPECT_GE(p.y, range.top - 1e-9);
        EXPECT_LE(p.y, range.bottom + 1e-9);
      }
    }
  }
}

}  // namespace
}  // namespace skyloom
