// The one walk over the pixels of a triangle on the grid, shared by the renderer and the colour
// fit.
//
// Pixel (x, y) is grid point (x, y), so a corner lies exactly on a pixel centre. Which pixels a
// triangle covers is a named rule:
//
//   kTopLeft: the centre lies inside, or on an edge that is a top or a left edge of the triangle:
//
//     top edge: horizontal, the triangle below it        a-------b   (a-b is top)
//     left edge: the triangle lies to its right           \     /
//                                                          \   /   (c-a is left, b-c is not)
//                                                            c
//
//     (y grows downwards), which is the same as asking whether the centre nudged a tiny step right
//     (and a far tinier step down) lies inside. Two triangles that share an edge lie on opposite
//     sides of it, so exactly one of them takes the pixels on it: a triangulation covers every
//     pixel exactly once. In the grid's last column the nudge goes left instead, and in its last
//     row up, so that it stays on the grid: a mesh over the whole grid (corners (0, 0) and
//     (639, 479)) covers every pixel, its last column and row included.
//   kClosed: the centre lies inside or on any edge; neighbours share the pixels on their edge.
//
// Either way a triangle covers, in each row, one run of neighbouring pixels (the row crosses a
// convex shape once), and the walk hands them over row by row, top to bottom, as spans.
#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"

namespace skyloom {

enum class Coverage { kTopLeft, kClosed };

// E(x, y) = a x + b y + c.
struct EdgeFunction {
  std::int64_t a, b, c;

  std::int64_t At(std::int64_t x, std::int64_t y) const { return a * x + b * y + c; }
};

// The covered pixels of row `y` are `left`..`right` (both included, left <= right); `edge` holds
// the three edge values (see TriangleWalk::Edge) at (left, y), each growing by Edge(k).a per pixel
// to the right.
struct PixelSpan {
  int y;
  int left;
  int right;
  std::int64_t edge[3];
};

// The pixels of the triangle with the x and y of three vertices as corners, in either winding.
// Coordinates must stay below 2^29 in size, so that every edge value is exact in 64 bits.
class TriangleWalk {
 public:
  TriangleWalk(const PlainVertex& corner0, const PlainVertex& corner1, const PlainVertex& corner2) {
    const PlainVertex* corners[3] = {&corner0, &corner1, &corner2};
    const std::int64_t turn = (std::int64_t{corner1.x} - corner0.x) * (corner2.y - corner0.y) -
                              (std::int64_t{corner1.y} - corner0.y) * (corner2.x - corner0.x);
    const std::int64_t sign = turn < 0 ? -1 : 1;
    doubleArea_ = sign * turn;
    // Edge k runs between the two corners other than k, signed so that it is positive inside.
    for (int k = 0; k < 3; ++k) {
      const PlainVertex& from = *corners[(k + 1) % 3];
      const PlainVertex& to = *corners[(k + 2) % 3];
      const std::int64_t dx = sign * (std::int64_t{to.x} - from.x);
      const std::int64_t dy = sign * (std::int64_t{to.y} - from.y);
      edges_[k] = {-dy, dx, dy * from.x - dx * from.y};
    }
    left_ = std::max<std::int64_t>(0, std::min({corner0.x, corner1.x, corner2.x}));
    right_ = std::min<std::int64_t>(kLastColumn, std::max({corner0.x, corner1.x, corner2.x}));
    top_ = std::max<std::int64_t>(0, std::min({corner0.y, corner1.y, corner2.y}));
    bottom_ = std::min<std::int64_t>(kLastRow, std::max({corner0.y, corner1.y, corner2.y}));
  }

  // Twice the triangle's area: 0 when its corners lie on one line (it then covers nothing).
  std::int64_t DoubleArea() const { return doubleArea_; }

  // The edge facing corner k: twice the area of the triangle that a point forms with that edge,
  // 0 on the edge and positive on the triangle's side, so that Edge(k).At(x, y) / DoubleArea() is
  // corner k's barycentric weight at (x, y).
  const EdgeFunction& Edge(int k) const { return edges_[k]; }

  // Calls visit(const PixelSpan&) for every row of the grid in which the triangle covers pixels
  // under `coverage`, top to bottom. Parts off the grid are skipped.
  template <typename Visit>
  void ForEachSpan(Coverage coverage, Visit visit) const {
    if (doubleArea_ == 0 || left_ > right_ || top_ > bottom_) return;
    // Only kTopLeft gives the last column a rule of its own; the bounds are for the other columns.
    const bool ownLastColumn = coverage == Coverage::kTopLeft && right_ == kLastColumn;
    const std::int64_t boundRight = ownLastColumn ? kLastColumn - 1 : right_;
    // A pixel is covered when E_k + bias_k >= 0 for every edge. A horizontal edge lies in the
    // first or the last row of the triangle and decides whether that row is covered at all. With
    // r = b y + c + bias, any other edge bounds the row: with a > 0 from the left, x >=
    // -floor(r / a), with a < 0 from the right, x <= floor(r / -a). From row to row
    // floor(r / |a|) grows by floor(b / |a|), and by one more whenever the remainder reaches |a|.
    std::int64_t first = top_, last = bottom_;
    RowBound bounds[3];
    for (int k = 0; k < 3; ++k) {
      const EdgeFunction& e = edges_[k];
      if (e.a == 0) {
        const std::int64_t row = -e.c / e.b;  // where E = 0
        if (Bias(coverage, e, row == kLastRow, false) < 0) {
          if (row == first) ++first;
          if (row == last) --last;
        }
        bounds[k] = {kLastColumn, 0, 0, 0, 1, false};  // bounds nothing
        continue;
      }
      RowBound& bound = bounds[k];
      bound.divisor = e.a < 0 ? -e.a : e.a;
      bound.fromLeft = e.a > 0;
      std::tie(bound.quotient, bound.remainder) =
          FloorDivide(e.b * first + e.c + Bias(coverage, e, false, false), bound.divisor);
      std::tie(bound.stepQuotient, bound.stepRemainder) = FloorDivide(e.b, bound.divisor);
    }
    for (std::int64_t y = first; y <= last; ++y) {
      std::int64_t left = left_, right = boundRight;
      for (RowBound& bound : bounds) {
        left = std::max(left, bound.fromLeft ? -bound.quotient : left);
        right = std::min(right, bound.fromLeft ? right : bound.quotient);
        bound.remainder += bound.stepRemainder;
        const bool carry = bound.remainder >= bound.divisor;
        bound.remainder -= carry ? bound.divisor : 0;
        bound.quotient += bound.stepQuotient + carry;
      }
      if (ownLastColumn) {
        bool inside = true;
        for (const EdgeFunction& e : edges_)
          inside = inside && e.At(kLastColumn, y) + Bias(coverage, e, y == kLastRow, true) >= 0;
        if (inside) {
          // The row crosses the triangle once, so the last column joins the run before it.
          left = left > right ? kLastColumn : left;
          right = kLastColumn;
        }
      }
      if (left > right) continue;
      PixelSpan span{static_cast<int>(y), static_cast<int>(left), static_cast<int>(right), {}};
      for (int k = 0; k < 3; ++k) span.edge[k] = edges_[k].At(left, y);
      visit(span);
    }
  }

 private:
  static constexpr std::int64_t kLastColumn = RgbImage::kWidth - 1;
  static constexpr std::int64_t kLastRow = RgbImage::kHeight - 1;

  // What a pixel's edge value needs added so that the pixel is covered when the sum is at least
  // 0: 0 for centres on the edge that the rule gives the triangle, -1 for the others. Under
  // kTopLeft the centre is nudged by (sx e, sy e^2): sx = +1 but -1 in the last column, sy = +1
  // but -1 in the last row; the centre is taken when the nudge moves it inside.
  static std::int64_t Bias(Coverage coverage, const EdgeFunction& e, bool lastRow,
                           bool lastColumn) {
    if (coverage == Coverage::kClosed) return 0;
    const bool inside = e.a != 0 ? (lastColumn ? -e.a : e.a) > 0 : (lastRow ? -e.b : e.b) > 0;
    return inside ? 0 : -1;
  }

  // One edge's bound on the columns of a row: floor(r / divisor) as quotient and remainder, and
  // their steps from one row to the next.
  struct RowBound {
    std::int64_t quotient, remainder, stepQuotient, stepRemainder, divisor;
    bool fromLeft;
  };

  // {floor(n / d), n - d floor(n / d)} for d > 0.
  static std::pair<std::int64_t, std::int64_t> FloorDivide(std::int64_t n, std::int64_t d) {
    std::int64_t quotient = n / d, remainder = n % d;
    if (remainder < 0) --quotient, remainder += d;
    return {quotient, remainder};
  }

  EdgeFunction edges_[3];
  std::int64_t doubleArea_;
  std::int64_t left_, right_, top_, bottom_;
};

}  // namespace skyloom
