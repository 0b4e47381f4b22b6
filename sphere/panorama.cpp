// The panorama: each face's rows bounded by a cap of the sphere around its corners and each row's
// pixels by its edges, then shaded pixel by pixel from the directions of their centres.
#include "sphere/panorama.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <numbers>
#include <vector>

#include "mesh/grid.h"
#include "sphere/sphere_face.h"
#include "sphere/sphere_view.h"
#include "sphere/wrap.h"

namespace skyloom {
namespace {

struct RowRange {
  int top, bottom;  // inclusive
};

// The rows whose centres may lie on the face: those of the grid range around its bounding cap.
RowRange BoundRows(const SphereFace& face, int height) {
  const SphereCap cap = face.Bounds();
  if (cap.radiusDegrees >= 90) return {0, height - 1};
  const GridRange range = GridRangeAround(cap.centre, cap.radiusDegrees);
  // Row j's centre is grid y (j + 0.5) 480 / height; one row more each way absorbs rounding.
  const double rowsPerUnit = static_cast<double>(height) / kGridHeight;
  return {std::max(0, static_cast<int>(std::floor(range.top * rowsPerUnit - 0.5)) - 1),
          std::min(height - 1, static_cast<int>(std::ceil(range.bottom * rowsPerUnit - 0.5)) + 1)};
}

// Columns of one row as ranges in order, apart, within 0..width - 1. Three edges leave at most
// four: each keeps at most two ranges (its arc, cut by the seam), and the part of n ranges within
// two is at most n + 1 ranges.
struct ColumnRanges {
  int first[4];
  int last[4];
  int count = 0;

  void Add(int from, int to) { first[count] = from, last[count++] = to; }
  int Columns() const {
    int columns = 0;
    for (int k = 0; k < count; ++k) columns += last[k] - first[k] + 1;
    return columns;
  }
};

// The part of `a` within `b`.
ColumnRanges Within(const ColumnRanges& a, const ColumnRanges& b) {
  ColumnRanges both;
  for (int i = 0, j = 0; i < a.count && j < b.count;) {
    const int from = std::max(a.first[i], b.first[j]), to = std::min(a.last[i], b.last[j]);
    if (from <= to) both.Add(from, to);
    if (a.last[i] < b.last[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  return both;
}

// The columns whose centres lie within `halfWidth` (0..pi) of longitude `centre` (-pi..pi), in
// radians. Column i's centre lies at longitude ((i + 0.5) / width - 0.5) 2 pi.
ColumnRanges ArcColumns(double centre, double halfWidth, int width) {
  const double perRadian = width / (2 * std::numbers::pi);
  const double first = std::ceil((centre - halfWidth) * perRadian + width / 2.0 - 0.5);
  const double last = std::floor((centre + halfWidth) * perRadian + width / 2.0 - 0.5);
  ColumnRanges ranges;
  if (last < first) return ranges;
  if (last - first + 1 >= width) {
    ranges.Add(0, width - 1);
    return ranges;
  }
  const int from = (static_cast<int>(first) % width + width) % width;
  const int to = from + static_cast<int>(last - first);
  if (to < width) {
    ranges.Add(from, to);
  } else {
    ranges.Add(0, to - width);
    ranges.Add(from, width - 1);
  }
  return ranges;
}

// Where a face's edges cut the rows of the panorama. The ray of longitude lambda on the row at
// latitude phi is (cos phi sin lambda, sin phi, cos phi cos lambda), so edge i's weight is
//     Dot(n, ray) = n.y sin phi + cos phi A cos(lambda - alpha),   A = hypot(n.x, n.z),
//                                                                  alpha = atan2(n.x, n.z):
// each edge keeps the arc |lambda - alpha| <= acos(-n.y sin phi / (A cos phi)) of the row, and
// the three arcs share the few pieces of the row (two where a long face arches over it) that hold
// every pixel the face may cover. A long thin face thus costs the pixels along it, not those of
// the box around it.
class RowReach {
 public:
  RowReach(const SphereFace& face, int width) : width_(width) {
    // Far above the rounding of the rays, the weights and the arcs, so that no pixel the face
    // takes is missed; far below a pixel's worth of weight.
    constexpr double kSlack = 1e-9;
    for (int i = 0; i < 3; ++i) {
      const Direction& n = face.EdgeNormal(i);
      edges_[i] = {n.y, std::hypot(n.x, n.z), std::atan2(n.x, n.z), kSlack * std::sqrt(Dot(n, n))};
    }
  }

  // The columns of the row at the latitude whose sine and cosine (above 0) are given, whose rays
  // may hit the face; none when no ray may.
  ColumnRanges Columns(double sinLatitude, double cosLatitude) const {
    ColumnRanges kept;
    kept.Add(0, width_ - 1);
    for (const Edge& e : edges_) {
      // A cos phi cos(lambda - alpha) >= -slack - n.y sin phi
      const double reach = e.across * cosLatitude;
      const double level = -e.slack - e.up * sinLatitude;
      if (level <= -reach) continue;  // the whole row
      if (level > reach) return {};
      kept = Within(kept, ArcColumns(e.alpha, std::acos(level / reach), width_));
    }
    return kept;
  }

 private:
  struct Edge {
    double up;      // n.y
    double across;  // A
    double alpha;
    double slack;  // the weight below zero that still counts as on the edge
  };
  int width_;
  Edge edges_[3];
};

// RenderPanorama's drawing, `width` even and at least 2; throws std::bad_alloc when memory runs
// out.
Result<Picture> DrawPanorama(const PlainMesh& mesh, int width) {
  const int height = width / 2;
  Picture image(width, height);
  // Pixel (x, y) looks along DirectionAt(longitude of column x, latitude of row y), whose parts are
  // those of DirectionAt(0, latitude) times those of DirectionAt(longitude, 0): two small tables
  // give every ray, the same value for every face that meets it.
  const double unitsPerColumn = static_cast<double>(kGridWidth) / width;
  const double unitsPerRow = static_cast<double>(kGridHeight) / height;
  std::vector<Direction> columns(width), rows(height);
  for (int x = 0; x < width; ++x) {
    columns[x] = GridToDirection((x + 0.5) * unitsPerColumn, kGridHeight / 2.0);
  }
  for (int y = 0; y < height; ++y)
    rows[y] = GridToDirection(kGridWidth / 2.0, (y + 0.5) * unitsPerRow);
  DrawingBudget budget(width, height, mesh.faces.size());
  SphereFace face;
  for (const PlainFace& corners : mesh.faces) {
    if (!face.Set(mesh, corners)) continue;
    const RowRange reachedRows = BoundRows(face, height);
    const RowReach reach(face, width);
    for (int y = reachedRows.top; y <= reachedRows.bottom; ++y) {
      const ColumnRanges reached = reach.Columns(rows[y].y, rows[y].z);
      if (!budget.Take(1 + reached.Columns())) return TooMuchCoverage(width, height, "panorama");
      for (int k = 0; k < reached.count; ++k) {
        for (int x = reached.first[k]; x <= reached.last[k]; ++x) {
          const Direction ray = {rows[y].z * columns[x].x, rows[y].y, rows[y].z * columns[x].z};
          std::uint8_t rgb[3];
          if (face.Shade(ray, rgb)) {
            std::copy(rgb, rgb + 3, image.Pixel(x, y));
          }
        }
      }
    }
  }
  return image;
}

}  // namespace

Result<Picture> RenderPanorama(const PlainMesh& mesh, int width) {
  width = std::max(2, width - width % 2);
  try {
    return DrawPanorama(mesh, width);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(width, width / 2, "panorama");
  }
}

}  // namespace skyloom
