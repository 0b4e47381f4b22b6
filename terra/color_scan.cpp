// Colour candidate search. Each row's owned columns come from the three sides, walked row by row;
// the row is then scanned eight points a step in single precision. Each lane keeps the largest
// squared distance it has seen, the first row it saw it in, and its sum. The point itself is
// looked up afterwards in the first row that holds the largest distance, by the same arithmetic,
// so the comparison is exact.
#include "terra/color_scan.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "terra/column_walk.h"
#include "terra/edge_rule.h"
#include "terra/scan_kernels.h"

// Clang (the fuzz build) cannot clone templates; it builds the portable version alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TERRA_COLOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TERRA_COLOR_CLONES
#endif
// Everything below the entry point is inlined into it, so that it is built for each instruction
// set and no lanes pass through a call.
#define TERRA_COLOR_INLINE __attribute__((always_inline)) inline
#pragma GCC diagnostic ignored "-Wpsabi"

namespace skyloom {
namespace {

constexpr std::int32_t kLanes = 8;
typedef float FloatLanes __attribute__((vector_size(4 * kLanes)));
typedef std::int32_t IntLanes __attribute__((vector_size(4 * kLanes)));
// Half the lanes in double precision: four doubles fill one AVX register, where eight would be
// split through memory.
typedef float FloatHalf __attribute__((vector_size(2 * kLanes)));
typedef double DoubleHalf __attribute__((vector_size(4 * kLanes)));
typedef std::uint8_t ByteLanes __attribute__((vector_size(kLanes)));
typedef std::uint16_t ShortLanes __attribute__((vector_size(2 * kLanes)));
template <typename Value>
using ValueLanes = std::conditional_t<sizeof(Value) == 1, ByteLanes, ShortLanes>;

// A squared distance below this (a hundredth of a level) counts as none: single precision puts
// the triangle's own corners about this far off their planes, and a corner must never come back
// as a candidate.
constexpr float kLeastDistance = 1e-4f;

template <typename Value>
struct RowTerms {
  const Value* channel[3];  // the row's first owned point in each plane
  float start[3];           // each plane's value there
  float across[3];          // and its growth per column
  std::int32_t count;       // owned points in the row
};

// The squared distances of eight points from the planes, 0 past the row's end.
template <typename Value>
TERRA_COLOR_INLINE FloatLanes Distances(const RowTerms<Value>& row, std::int32_t i) {
  const FloatLanes lane = {0, 1, 2, 3, 4, 5, 6, 7};
  FloatLanes sum = {};
  for (int k = 0; k < 3; ++k) {
    ValueLanes<Value> raw;
    __builtin_memcpy(&raw, row.channel[k] + i, sizeof raw);
    // Widened element by element, which the compiler turns into one widening load.
    const IntLanes wide = {raw[0], raw[1], raw[2], raw[3], raw[4], raw[5], raw[6], raw[7]};
    const FloatLanes value = __builtin_convertvector(wide, FloatLanes);
    const FloatLanes plane = row.start[k] + (lane + static_cast<float>(i)) * row.across[k];
    const FloatLanes d = value - plane;
    sum += d * d;
  }
  const IntLanes inside = (IntLanes{0, 1, 2, 3, 4, 5, 6, 7} + i) < row.count;
  return sum < kLeastDistance || !inside ? FloatLanes{} : sum;
}

// A triangle in the terms of the row loop.
template <typename Value>
struct TriangleRows {
  const Value* planes;  // the red plane; green and blue follow, planeSize values apart
  std::size_t planeSize;
  std::int32_t width;
  EdgeFunction sides[3];                   // facing corners a, b and c
  double planeX[3], planeY[3], plane0[3];  // each channel's plane over the grid
  std::int32_t left, right, top, bottom;   // the bounding box
};

// Where each slanted side of `t` crosses row y; a level side (a == 0) leaves a row whole or empty.
template <typename Value>
TERRA_COLOR_INLINE std::array<ColumnWalk, 3> WalksAt(const TriangleRows<Value>& t, std::int32_t y) {
  const auto walk = [&](const EdgeFunction& side) {
    return ColumnWalk(side.a != 0 ? side.a : 1, side.b, side.c - side.bias, y);
  };
  return {walk(t.sides[0]), walk(t.sides[1]), walk(t.sides[2])};
}

// The columns of row y that `t` owns, from *from to *to (none when *to < *from), with the walks
// at row y.
template <typename Value>
TERRA_COLOR_INLINE void RowSpan(const TriangleRows<Value>& t, std::int32_t y,
                                const ColumnWalk* walks, std::int64_t* from, std::int64_t* to) {
  *from = t.left;
  *to = t.right;
  for (int k = 0; k < 3; ++k) {
    const EdgeFunction& side = t.sides[k];
    if (side.a > 0) {
      *from = std::max(*from, walks[k].column());
    } else if (side.a < 0) {
      *to = std::min(*to, walks[k].column());
    } else if (side.b * y + side.c - side.bias < 0) {
      *to = *from - 1;
    }
  }
}

template <typename Value>
TERRA_COLOR_INLINE RowTerms<Value> TermsOf(const TriangleRows<Value>& t, std::int32_t y,
                                           std::int64_t from, std::int64_t to) {
  RowTerms<Value> row;
  row.count = static_cast<std::int32_t>(to - from + 1);
  const std::size_t first = static_cast<std::size_t>(y) * t.width + static_cast<std::size_t>(from);
  for (int k = 0; k < 3; ++k) {
    row.channel[k] = t.planes + k * t.planeSize + first;
    row.start[k] = static_cast<float>(t.planeX[k] * from + t.planeY[k] * y + t.plane0[k]);
    row.across[k] = static_cast<float>(t.planeX[k]);
  }
  return row;
}

// The candidate of triangle `t`: see ColorScanner::Find.
template <typename Value>
TERRA_COLOR_CLONES ColorCandidate ScanTriangle(const TriangleRows<Value>& t) {
  std::array<ColumnWalk, 3> walks = WalksAt(t, t.top);
  FloatLanes most = {};
  IntLanes mostRow = {};
  DoubleHalf totalLow = {}, totalHigh = {};  // per lane, the sum of its rows' sums
  for (std::int32_t y = t.top; y <= t.bottom; ++y) {
    std::int64_t from, to;
    RowSpan(t, y, walks.data(), &from, &to);
    for (ColumnWalk& walk : walks) walk.Step();
    if (to < from) continue;
    const RowTerms<Value> row = TermsOf(t, y, from, to);
    const IntLanes rowNumber = IntLanes{} + y;
    FloatLanes rowSum = {};
    for (std::int32_t i = 0; i < row.count; i += kLanes) {
      const FloatLanes d = Distances(row, i);
      rowSum += d;
      // A lane takes a later row only for a strictly larger distance: it keeps the first row.
      const IntLanes larger = d > most;
      most = larger ? d : most;
      mostRow = larger ? rowNumber : mostRow;
    }
    const FloatHalf low = {rowSum[0], rowSum[1], rowSum[2], rowSum[3]};
    const FloatHalf high = {rowSum[4], rowSum[5], rowSum[6], rowSum[7]};
    totalLow += __builtin_convertvector(low, DoubleHalf);
    totalHigh += __builtin_convertvector(high, DoubleHalf);
  }

  float largest = 0;
  double sum = 0;
  for (int k = 0; k < kLanes; ++k) {
    largest = std::max(largest, most[k]);
    sum += k < kLanes / 2 ? totalLow[k] : totalHigh[k - kLanes / 2];
  }
  if (largest <= 0) return {-1, sum};
  std::int32_t bestRow = t.bottom;
  for (int k = 0; k < kLanes; ++k)
    if (most[k] == largest) bestRow = std::min(bestRow, mostRow[k]);

  // The first point of that row at the largest distance.
  walks = WalksAt(t, bestRow);
  std::int64_t from, to;
  RowSpan(t, bestRow, walks.data(), &from, &to);
  const RowTerms<Value> row = TermsOf(t, bestRow, from, to);
  for (std::int32_t i = 0; i < row.count; i += kLanes) {
    const FloatLanes d = Distances(row, i);
    for (int k = 0; k < kLanes; ++k)
      if (d[k] == largest)
        return {static_cast<std::int32_t>(bestRow * t.width + from + i + k), sum};
  }
  return {-1, sum};  // not reached: the row holds the largest distance
}

// The map's red, green and blue planes, one after the other, each followed by the padding the
// scan reads past a row's end; each value written once.
template <typename Value>
std::vector<Value> Planes(const HeightMap& map) {
  const auto points = static_cast<std::size_t>(map.pointCount());
  std::vector<Value> planes;
  planes.reserve(3 * (points + kScanPadding));
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < points; ++i)
      planes.push_back(static_cast<Value>(map.colors[3 * i + k]));
    planes.insert(planes.end(), kScanPadding, 0);
  }
  return planes;
}

}  // namespace

ColorScanner::ColorScanner(const HeightMap& map) : width_(map.width), height_(map.height) {
  if (map.channels != 3) return;
  // Values that fit in a byte are kept as bytes: half the memory to touch and stream through.
  if (map.maxValue <= 0xFF) {
    bytes_ = Planes<std::uint8_t>(map);
  } else {
    shorts_ = Planes<std::uint16_t>(map);
  }
  planeSize_ = static_cast<std::size_t>(map.pointCount()) + kScanPadding;
}

ColorCandidate ColorScanner::Find(GridPoint a, GridPoint b, GridPoint c) const {
  if (!bytes_.empty()) return Search(bytes_.data(), a, b, c);
  if (!shorts_.empty()) return Search(shorts_.data(), a, b, c);
  return {};
}

template <typename Value>
ColorCandidate ColorScanner::Search(const Value* planes, GridPoint a, GridPoint b,
                                    GridPoint c) const {
  TriangleRows<Value> t;
  t.planes = planes;
  t.planeSize = planeSize_;
  t.width = width_;
  t.sides[0] = MakeEdgeFunction(b, c, width_, height_);
  t.sides[1] = MakeEdgeFunction(c, a, width_, height_);
  t.sides[2] = MakeEdgeFunction(a, b, width_, height_);
  const double area = static_cast<double>(Turn(a, b, c));
  // Each channel's plane: each corner's value weighted by the edge function of the side facing it
  // (twiceArea at that corner, 0 at the other two), over twiceArea.
  const GridPoint corners[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    t.planeX[k] = t.planeY[k] = t.plane0[k] = 0;
    for (int j = 0; j < 3; ++j) {
      const GridPoint p = corners[j];
      const double z = planes[k * planeSize_ + static_cast<std::size_t>(p.y) * width_ + p.x];
      t.planeX[k] += z * static_cast<double>(t.sides[j].a) / area;
      t.planeY[k] += z * static_cast<double>(t.sides[j].b) / area;
      t.plane0[k] += z * static_cast<double>(t.sides[j].c) / area;
    }
  }
  t.left = std::min({a.x, b.x, c.x});
  t.right = std::max({a.x, b.x, c.x});
  t.top = std::min({a.y, b.y, c.y});
  t.bottom = std::max({a.y, b.y, c.y});
  return ScanTriangle(t);
}

}  // namespace skyloom
