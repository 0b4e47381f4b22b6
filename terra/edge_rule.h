// Which grid points a triangle owns: its sides' edge functions and the rule for points on them.
#pragma once

#include <cstdint>

#include "terra/predicates.h"

namespace skyloom {

// The edge function of the side from p to q, E(x, y) = a * x + b * y + c = Turn(p, q, (x, y)):
// positive on the triangle's side, zero on the line. A point is owned when E >= bias for all three
// sides. A side shared by two triangles is owned by exactly one of them (the one in which it runs
// with a > 0, or a == 0 and b > 0); a side on the rim of the grid has no neighbour and is always
// owned. So every grid point that is not a vertex lies in exactly one triangle's scan.
struct EdgeFunction {
  std::int64_t a;
  std::int64_t b;
  std::int64_t c;
  std::int64_t bias;  // 0 when points on the side are owned, 1 when not

  std::int64_t At(std::int64_t x, std::int64_t y) const { return a * x + b * y + c; }
};

// The side from p to q of a counter-clockwise triangle inside a width x height grid.
inline EdgeFunction MakeEdgeFunction(GridPoint p, GridPoint q, std::int32_t width,
                                     std::int32_t height) {
  EdgeFunction edge;
  edge.a = q.y - p.y;
  edge.b = p.x - q.x;
  edge.c = -edge.a * p.x - edge.b * p.y;
  // With the triangle counter-clockwise, sides on the top and left rims run with a == 0 and
  // b > 0 or with a > 0, so they are owned already; sides on the bottom and right rims are told
  // by their row or column. Bitwise rather than short-circuit: the mesher builds these for every
  // triangle it scans, and the sides' directions are too mixed for branches to be predicted.
  const bool owned = (edge.a > 0) | ((edge.a == 0) & ((edge.b > 0) | (p.y == height - 1))) |
                     ((edge.b == 0) & (p.x == width - 1));
  edge.bias = owned ? 0 : 1;
  return edge;
}

}  // namespace skyloom
