// Exact orientation and in-circle tests on grid points, in 64-bit integers.
#pragma once

#include <cstdint>

namespace skyloom {

// A point of the height-map grid: x from the left, y from the top (y points down).
struct GridPoint {
  std::int32_t x;
  std::int32_t y;
};

// Coordinates stay below this bound, so every product below fits in 64 bits: the in-circle
// determinant is at most 12 * kMaxCoordinate^4 < 2^63.
inline constexpr std::int32_t kMaxCoordinate = 16384;

// Twice the signed area of a, b, c: positive when a -> b -> c turns counter-clockwise as seen on
// the picture (y pointing down), zero when the three are collinear.
//
//     a --> x
//     |\       a, b, c as drawn turn counter-clockwise: Turn > 0
//     | \ (c -> a)
//     b--c
inline std::int64_t Turn(GridPoint a, GridPoint b, GridPoint c) {
  return std::int64_t{b.y - a.y} * (c.x - a.x) - std::int64_t{b.x - a.x} * (c.y - a.y);
}

// Positive when d lies strictly inside the circle through a, b, c (which turn counter-clockwise on
// the picture), zero when on it, negative when outside.
inline std::int64_t InCircle(GridPoint a, GridPoint b, GridPoint c, GridPoint d) {
  const std::int64_t adx = a.x - d.x, ady = a.y - d.y;
  const std::int64_t bdx = b.x - d.x, bdy = b.y - d.y;
  const std::int64_t cdx = c.x - d.x, cdy = c.y - d.y;
  const std::int64_t aLift = adx * adx + ady * ady;
  const std::int64_t bLift = bdx * bdx + bdy * bdy;
  const std::int64_t cLift = cdx * cdx + cdy * cdy;
  // The textbook determinant is positive for "inside" when the corners turn counter-clockwise with
  // y pointing up; ours turn the other way, so its sign is flipped.
  return -(aLift * (bdx * cdy - cdx * bdy) + bLift * (cdx * ady - adx * cdy) +
           cLift * (adx * bdy - bdx * ady));
}

}  // namespace skyloom
