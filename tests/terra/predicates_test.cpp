// Orientation and in-circle tests, on hand-checked cases and at the largest coordinates.
#include "terra/predicates.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(PredicatesTest, TurnIsPositiveForCounterClockwiseOnThePicture) {
  // With y pointing down, (0,0) -> (0,1) -> (1,1) runs down the left side and then right.
  EXPECT_GT(Turn({0, 0}, {0, 1}, {1, 1}), 0);
  EXPECT_LT(Turn({0, 0}, {1, 1}, {0, 1}), 0);
  EXPECT_EQ(Turn({0, 0}, {2, 1}, {4, 2}), 0);
  EXPECT_EQ(Turn({0, 0}, {0, 4}, {3, 4}), 12);  // twice the area
}

TEST(PredicatesTest, InCircleSeparatesInsideOnAndOutside) {
  // The circle through the corners of the square 0..2 has its centre at (1, 1).
  const GridPoint a{0, 0}, b{0, 2}, c{2, 2};
  ASSERT_GT(Turn(a, b, c), 0);
  EXPECT_GT(InCircle(a, b, c, {1, 1}), 0);
  EXPECT_GT(InCircle(a, b, c, {1, 0}), 0);
  EXPECT_EQ(InCircle(a, b, c, {2, 0}), 0);  // the fourth corner of the square
  EXPECT_LT(InCircle(a, b, c, {3, 0}), 0);
  EXPECT_LT(InCircle(a, b, c, {-1, -1}), 0);
}

TEST(PredicatesTest, InCircleIsExactAtTheLargestCoordinates) {
  // Four cocircular corners of the largest grid, and points one unit inside and outside.
  constexpr std::int32_t m = kMaxCoordinate - 1;
  const GridPoint a{0, 0}, b{0, m}, c{m, m};
  EXPECT_EQ(InCircle(a, b, c, {m, 0}), 0);
  EXPECT_GT(InCircle(a, b, c, {m - 1, 0}), 0);
  EXPECT_LT(InCircle(a, b, c, {m + 1, 0}), 0);
  EXPECT_EQ(Turn(a, b, c), std::int64_t{m} * m);
}

}  // namespace
}  // namespace skyloom
