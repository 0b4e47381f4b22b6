// Mesh error: every triangle's owned points against its plane, each point counted once.
#include "terra/mesh_error.h"

#include <algorithm>
#include <cmath>

#include "terra/edge_rule.h"

namespace skyloom {

// Measures how far the mesh strays from the map. Each triangle's corners are map point indices,
// found through vertices. The code scans the triangle's bounding box and keeps the points its
// three edge functions own. It then compares each point's height with the triangle's plane,
// interpolated from the corner heights, and tracks the largest absolute error and the sum of
// squares.
MeshError MeasureMeshError(const HeightMap& map, const std::vector<std::int32_t>& vertices,
                           const std::vector<std::int32_t>& triangles) {
  MeshError result;
  double squares = 0.0;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const std::int32_t corner[3] = {vertices[triangles[i]], vertices[triangles[i + 1]],
                                    vertices[triangles[i + 2]]};
    const GridPoint a = map.PointOf(corner[0]), b = map.PointOf(corner[1]),
                    c = map.PointOf(corner[2]);
    const EdgeFunction edges[3] = {MakeEdgeFunction(b, c, map.width, map.height),
                                   MakeEdgeFunction(c, a, map.width, map.height),
                                   MakeEdgeFunction(a, b, map.width, map.height)};
    const double twiceArea = static_cast<double>(Turn(a, b, c));
    const double za = map.values[corner[0]], zb = map.values[corner[1]], zc = map.values[corner[2]];
    // Points on the corners lie on the plane; whether a corner is counted changes nothing.
    for (std::int32_t y = std::min({a.y, b.y, c.y}); y <= std::max({a.y, b.y, c.y}); ++y) {
      for (std::int32_t x = std::min({a.x, b.x, c.x}); x <= std::max({a.x, b.x, c.x}); ++x) {
        const std::int64_t e0 = edges[0].At(x, y), e1 = edges[1].At(x, y), e2 = edges[2].At(x, y);
        // The bias drops points on a side the triangle does not own, so a point on a shared side
        // is counted in only one triangle.
        if (e0 < edges[0].bias || e1 < edges[1].bias || e2 < edges[2].bias) continue;
        // The edge opposite each corner weighs that corner, and the three sum to twiceArea; at
        // corner a, e1 = e2 = 0 and e0 = twiceArea, giving za.
        const double surface = (za * e0 + zb * e1 + zc * e2) / twiceArea;
        const double error =
            std::abs(map.values[static_cast<std::size_t>(y) * map.width + x] - surface);
        result.largest = std::max(result.largest, error);
        squares += error * error;
      }
    }
  }
  // The mean runs over every map point, as the edge rule places each one in a triangle.
  result.rms = std::sqrt(squares / static_cast<double>(map.pointCount()));
  return result;
}

}  // namespace skyloom
