// Colour candidate search. Each row's owned columns come from the three sides, walked row by row;
// the row is then scanned eight points a step in single precision, keeping the row's largest
// squared distance and their sum. The point itself is looked up afterwards in the one row that
// holds the largest distance, by the same arithmetic, so the comparison is exact.
#include "terra/color_scan.h"

#include <algorithm>
#include <limits>

#include "terra/column_walk.h"
#include "terra/edge_rule.h"
#include "terra/scan_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define TERRA_COLOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TERRA_COLOR_CLONES
#endif
#pragma GCC diagnostic ignored "-Wpsabi"

namespace skyloom {
namespace {

constexpr std::int32_t kLanes = 8;
typedef float FloatLanes __attribute__((vector_size(4 * kLanes)));
typedef std::int32_t IntLanes __attribute__((vector_size(4 * kLanes)));
typedef std::uint16_t ValueLanes __attribute__((vector_size(2 * kLanes)));

// A squared distance below this (a hundredth of a level) counts as none: single precision puts
// the triangle's own corners about this far off their planes, and a corner must never come back
// as a candidate.
constexpr float kLeastDistance = 1e-4f;

struct RowTerms {
  const std::uint16_t* channel[3];  // the row's first owned point in each plane
  float start[3];           // each plane's value there
  float across[3];          // and its growth per column
  std::int32_t count;       // owned points in the row
};

// The squared distances of eight points from the planes, 0 past the row's end.
inline __attribute__((always_inline)) FloatLanes Distances(const RowTerms& row, std::int32_t i) {
  const FloatLanes lane = {0, 1, 2, 3, 4, 5, 6, 7};
  FloatLanes sum = {};
  for (int k = 0; k < 3; ++k) {
    ValueLanes values;
    __builtin_memcpy(&values, row.channel[k] + i, sizeof values);
    const FloatLanes value = __builtin_convertvector(values, FloatLanes);
    const FloatLanes plane = row.start[k] + (lane + static_cast<float>(i)) * row.across[k];
    const FloatLanes d = value - plane;
    sum += d * d;
  }
  const IntLanes inside = (IntLanes{0, 1, 2, 3, 4, 5, 6, 7} + i) < row.count;
  return sum < kLeastDistance || !inside ? FloatLanes{} : sum;
}

// The row's largest squared distance and their sum.
TERRA_COLOR_CLONES void ScanRow(const RowTerms& row, float* largest, double* total) {
  FloatLanes most = {}, sum = {};
  for (std::int32_t i = 0; i < row.count; i += kLanes) {
    const FloatLanes d = Distances(row, i);
    most = most > d ? most : d;
    sum += d;
  }
  float m = 0;
  double s = 0;
  for (int k = 0; k < kLanes; ++k) {
    m = std::max(m, most[k]);
    s += sum[k];
  }
  *largest = m;
  *total += s;
}

// The first point of the row at the given squared distance.
TERRA_COLOR_CLONES std::int32_t FirstAt(const RowTerms& row, float distance) {
  for (std::int32_t i = 0; i < row.count; i += kLanes) {
    const FloatLanes d = Distances(row, i);
    for (int k = 0; k < kLanes; ++k)
      if (d[k] == distance) return i + k;
  }
  return -1;
}

}  // namespace

ColorScanner::ColorScanner(const HeightMap& map) : width_(map.width), height_(map.height) {
  if (map.channels != 3) return;
  const auto points = static_cast<std::size_t>(map.pointCount());
  planeSize_ = points + kScanPadding;
  // Appended plane by plane, so that each value is written once.
  planes_.reserve(3 * planeSize_);
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < points; ++i) planes_.push_back(map.colors[3 * i + k]);
    planes_.insert(planes_.end(), kScanPadding, 0);
  }
}

ColorCandidate ColorScanner::Find(GridPoint a, GridPoint b, GridPoint c) const {
  if (planes_.empty()) return {};
  const EdgeFunction sides[3] = {MakeEdgeFunction(b, c, width_, height_),
                                 MakeEdgeFunction(c, a, width_, height_),
                                 MakeEdgeFunction(a, b, width_, height_)};
  const double area = static_cast<double>(Turn(a, b, c));
  // Each channel's plane: each corner's value weighted by the edge function of the side facing it
  // (twiceArea at that corner, 0 at the other two), over twiceArea.
  double planeX[3], planeY[3], plane0[3];
  const GridPoint corners[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    planeX[k] = planeY[k] = plane0[k] = 0;
    for (int j = 0; j < 3; ++j) {
      const GridPoint p = corners[j];
      const double z = planes_[k * planeSize_ + static_cast<std::size_t>(p.y) * width_ + p.x];
      planeX[k] += z * static_cast<double>(sides[j].a) / area;
      planeY[k] += z * static_cast<double>(sides[j].b) / area;
      plane0[k] += z * static_cast<double>(sides[j].c) / area;
    }
  }

  const std::int32_t left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
  const std::int32_t top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
  const auto rowTerms = [&](std::int32_t y, std::int64_t from, std::int64_t to, RowTerms* row) {
    row->count = static_cast<std::int32_t>(to - from + 1);
    const std::size_t first = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(from);
    for (int k = 0; k < 3; ++k) {
      row->channel[k] = planes_.data() + k * planeSize_ + first;
      row->start[k] = static_cast<float>(planeX[k] * from + planeY[k] * y + plane0[k]);
      row->across[k] = static_cast<float>(planeX[k]);
    }
  };

  // Where each slanted side crosses the rows, from the top row down; a level side (a == 0)
  // leaves a row whole or empty.
  ColumnWalk walks[3] = {
      ColumnWalk(sides[0].a != 0 ? sides[0].a : 1, sides[0].b, sides[0].c - sides[0].bias, top),
      ColumnWalk(sides[1].a != 0 ? sides[1].a : 1, sides[1].b, sides[1].c - sides[1].bias, top),
      ColumnWalk(sides[2].a != 0 ? sides[2].a : 1, sides[2].b, sides[2].c - sides[2].bias, top)};
  float largest = 0;
  double total = 0;
  std::int32_t bestRow = -1;
  std::int64_t bestFrom = 0, bestTo = 0;
  RowTerms row;
  for (std::int32_t y = top; y <= bottom; ++y) {
    std::int64_t from = left, to = right;
    for (int k = 0; k < 3; ++k) {
      const EdgeFunction& side = sides[k];
      if (side.a > 0) {
        from = std::max(from, walks[k].column());
      } else if (side.a < 0) {
        to = std::min(to, walks[k].column());
      } else if (side.b * y + side.c - side.bias < 0) {
        to = from - 1;
      }
      walks[k].Step();
    }
    if (to < from) continue;
    rowTerms(y, from, to, &row);
    float rowLargest = 0;
    ScanRow(row, &rowLargest, &total);
    if (rowLargest > largest) {
      largest = rowLargest;
      bestRow = y;
      bestFrom = from;
      bestTo = to;
    }
  }
  if (bestRow < 0) return {-1, total};
  rowTerms(bestRow, bestFrom, bestTo, &row);
  return {static_cast<std::int32_t>(bestRow * width_ + bestFrom + FirstAt(row, largest)), total};
}

}  // namespace skyloom
