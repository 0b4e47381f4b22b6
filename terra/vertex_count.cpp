// The mesher's -p rule.
#include "terra/vertex_count.h"

#include <cmath>

namespace skyloom {

// The points value is floored, raised to at least the 4 corners and capped at pointCount; for
// example, 2.7 gives 4.
std::int64_t VertexTarget(double points, std::int64_t pointCount) {
  constexpr std::int64_t kCorners = 4;
  const double whole = std::floor(points);
  // The test is negated so that a NaN, which compares false, also gives the 4 corners.
  if (!(whole >= static_cast<double>(kCorners))) return kCorners;
  if (whole >= static_cast<double>(pointCount)) return pointCount;
  return static_cast<std::int64_t>(whole);
}

}  // namespace skyloom
