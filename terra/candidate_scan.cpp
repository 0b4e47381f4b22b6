// Candidate search. Every error is an exact integer, |height * twiceArea - plane(x, y)|, where
// plane(x, y) is the triangle's plane times twiceArea, a linear function with integer terms.
// Small triangles are scanned point by point over their bounding box; larger ones over the columns
// each row owns, through the vectorised row errors; large ones block by block, skipping every
// block whose heights cannot differ from the plane by more than the best error found so far.
#include "terra/candidate_scan.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "terra/edge_rule.h"
#include "terra/row_error.h"

namespace skyloom {
namespace {

// Up to this many points in its bounding box, a triangle is scanned point by point: working out
// the owned columns of its few rows (two divisions a side, then a walk) would cost more.
constexpr std::int64_t kPointByPoint = 64;
// From this many points in its bounding box, a triangle is scanned block by block: below it the
// block bounds cost more than the points they let it skip.
constexpr std::int64_t kBlockByBlock = 4096;
// Rows shorter than this are scanned in one plain pass: the vectorised row error pays for its
// call and its second pass only over longer rows.
constexpr std::int32_t kLongRow = 8;

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
  return q;
}

// The column where one side's edge function crosses the bias, row after row, without a division
// per row. For a > 0 it is the first column with a * x >= need(y) = bias - b * y - c, that is
// ceil(need / a); for a < 0 the last, floor(need / a). With magnitude m = |a| and the numerator
// n(y) = need(y) * sign(a), the column is the floor or ceiling of n / m, and n grows by the same
// amount, m * whole + part (0 <= part < m), every row; the remainder carries the fraction.
class ColumnWalk {
 public:
  ColumnWalk(const EdgeFunction& edge, std::int32_t y)
      : ceiling_(edge.a > 0), magnitude_(edge.a > 0 ? edge.a : -edge.a) {
    const std::int64_t sign = edge.a > 0 ? 1 : -1;
    const std::int64_t numerator = (edge.bias - edge.b * y - edge.c) * sign;
    const std::int64_t growth = -edge.b * sign;
    whole_ = FloorDiv(growth, magnitude_);
    part_ = growth - whole_ * magnitude_;
    // Keep column_ = floor(n / m) and remainder_ = n - m * column_ in 0..m-1.
    column_ = FloorDiv(numerator, magnitude_);
    remainder_ = numerator - column_ * magnitude_;
  }

  // The crossing column of the current row.
  std::int64_t column() const { return ceiling_ && remainder_ != 0 ? column_ + 1 : column_; }

  void Step() {
    remainder_ += part_;
    const bool carry = remainder_ >= magnitude_;
    remainder_ -= carry ? magnitude_ : 0;
    column_ += whole_ + carry;
  }

 private:
  bool ceiling_;
  std::int64_t magnitude_;
  std::int64_t whole_ = 0, part_ = 0;
  std::int64_t column_ = 0, remainder_ = 0;
};

// The search of one triangle: its edge functions, its plane and the best point so far.
class TriangleSearch {
 public:
  TriangleSearch(const HeightMap& map, GridPoint a, GridPoint b, GridPoint c)
      : width_(map.width),
        heights_(map.values.data()),
        edges_{MakeEdgeFunction(b, c, map.width, map.height),
               MakeEdgeFunction(c, a, map.width, map.height),
               MakeEdgeFunction(a, b, map.width, map.height)},
        twiceArea_(Turn(a, b, c)),
        left_(std::min({a.x, b.x, c.x})),
        right_(std::max({a.x, b.x, c.x})),
        top_(std::min({a.y, b.y, c.y})),
        bottom_(std::max({a.y, b.y, c.y})) {
    // The plane times twiceArea: each corner's height weighted by the edge function of the side
    // facing it, which is twiceArea at that corner and 0 at the other two.
    const std::int64_t za = Height(a.x, a.y), zb = Height(b.x, b.y), zc = Height(c.x, c.y);
    planeX_ = za * edges_[0].a + zb * edges_[1].a + zc * edges_[2].a;
    planeY_ = za * edges_[0].b + zb * edges_[1].b + zc * edges_[2].b;
    plane0_ = za * edges_[0].c + zb * edges_[1].c + zc * edges_[2].c;
    // Inside the triangle the plane lies between the corners' heights, so every value of a row
    // scan lies in 0..maxValue * twiceArea.
    fitsIn32_ = std::int64_t{map.maxValue} * twiceArea_ < (std::int64_t{1} << 30);
  }

  std::int64_t boxPoints() const { return std::int64_t{right_ - left_ + 1} * (bottom_ - top_ + 1); }
  std::int32_t top() const { return top_; }
  std::int32_t bottom() const { return bottom_; }

  Candidate Result() const {
    Candidate found;
    found.twiceArea = twiceArea_;
    if (bestIndex_ != kNone) {
      found.index = bestIndex_;
      found.error = bestError_;
    }
    return found;
  }

  // Every point of the bounding box, each tested against the three edge functions. Without
  // branches: a point is owned when no edge function, less its bias, is negative, and a point
  // not owned counts as error 0, which never wins.
  void ScanBox() {
    for (std::int32_t y = top_; y <= bottom_; ++y) {
      std::int64_t e0 = edges_[0].At(left_, y) - edges_[0].bias;
      std::int64_t e1 = edges_[1].At(left_, y) - edges_[1].bias;
      std::int64_t e2 = edges_[2].At(left_, y) - edges_[2].bias;
      std::int64_t plane = planeX_ * left_ + planeY_ * y + plane0_;
      const std::uint16_t* row = heights_ + static_cast<std::int64_t>(y) * width_;
      for (std::int32_t x = left_; x <= right_; ++x) {
        const bool owned = (e0 | e1 | e2) >= 0;
        const std::int64_t error = owned ? std::llabs(row[x] * twiceArea_ - plane) : 0;
        if (error >= bestError_) Consider(error, y * width_ + x);
        e0 += edges_[0].a;
        e1 += edges_[1].a;
        e2 += edges_[2].a;
        plane += planeX_;
      }
    }
  }

  // The owned columns of every row: from each edge function, a * x >= bias - b * y - c. A side
  // with a > 0 bounds the rows on the left, one with a < 0 on the right, and a level side
  // (a == 0) leaves out whole rows.
  void FindSpans(std::int32_t* first, std::int32_t* last) const {
    for (std::int32_t y = top_; y <= bottom_; ++y) {
      first[y] = left_;
      last[y] = right_;
    }
    for (const EdgeFunction& edge : edges_) {
      if (edge.a == 0) {
        for (std::int32_t y = top_; y <= bottom_; ++y)
          if (edge.bias - edge.b * y - edge.c > 0) last[y] = first[y] - 1;
        continue;
      }
      ColumnWalk walk(edge, top_);
      if (edge.a > 0) {
        for (std::int32_t y = top_; y <= bottom_; ++y, walk.Step())
          first[y] = static_cast<std::int32_t>(std::max<std::int64_t>(first[y], walk.column()));
      } else {
        for (std::int32_t y = top_; y <= bottom_; ++y, walk.Step())
          last[y] = static_cast<std::int32_t>(std::min<std::int64_t>(last[y], walk.column()));
      }
    }
  }

  // The owned points of row y from column `from` to column `to`. A short row in one pass; a long
  // one through the vectorised row error first, and only when that could win, a second pass for
  // the first point that has it.
  void ScanRow(std::int32_t y, std::int32_t from, std::int32_t to) {
    const std::uint16_t* row = heights_ + static_cast<std::int64_t>(y) * width_;
    const std::int64_t plane = planeX_ * from + planeY_ * y + plane0_;
    const std::int32_t count = to - from + 1;
    if (count < kLongRow) {
      std::int64_t value = plane;
      for (std::int32_t x = from; x <= to; ++x, value += planeX_) {
        const std::int64_t error = std::llabs(row[x] * twiceArea_ - value);
        if (error >= bestError_) Consider(error, y * width_ + x);
      }
      return;
    }
    const std::int64_t largest =
        fitsIn32_ ? RowError32(row + from, count, static_cast<std::int32_t>(twiceArea_),
                               static_cast<std::int32_t>(plane), static_cast<std::int32_t>(planeX_))
                  : RowError64(row + from, count, twiceArea_, plane, planeX_);
    if (!CouldBeat(largest, y * width_ + from)) return;
    std::int64_t value = plane;
    for (std::int32_t x = from; x <= to; ++x, value += planeX_) {
      if (std::llabs(row[x] * twiceArea_ - value) == largest) {
        Consider(largest, y * width_ + x);
        return;
      }
    }
  }

  // The most that a point in columns x0..x1 and rows y0..y1 with heights low..high can differ
  // from the plane. The plane is linear, so its extremes over the rectangle lie at its corners.
  std::int64_t Bound(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                     std::int64_t low, std::int64_t high) const {
    const std::int64_t base = planeX_ * x0 + planeY_ * y0 + plane0_;
    const std::int64_t acrossX = planeX_ * (x1 - x0), acrossY = planeY_ * (y1 - y0);
    const std::int64_t planeLow =
        base + std::min<std::int64_t>(acrossX, 0) + std::min<std::int64_t>(acrossY, 0);
    const std::int64_t planeHigh =
        base + std::max<std::int64_t>(acrossX, 0) + std::max<std::int64_t>(acrossY, 0);
    return std::max(high * twiceArea_ - planeLow, planeHigh - low * twiceArea_);
  }

  // The given columns of rows y0..y1 at once: the largest error and its first row through the
  // vectorised spans error, then that row alone for the first point that has it.
  void ScanSpans(const std::int32_t* first, const std::int32_t* last, std::int32_t y0,
                 std::int32_t y1) {
    const SpansError found =
        fitsIn32_ ? SpansError32(heights_, width_, y0, y1, first, last,
                                 static_cast<std::int32_t>(twiceArea_), planeX_, planeY_, plane0_)
                  : SpansError64(heights_, width_, y0, y1, first, last, twiceArea_, planeX_,
                                 planeY_, plane0_);
    if (found.row >= 0) ScanRow(found.row, first[found.row], last[found.row]);
  }

  // Whether points whose errors are at most `bound` and whose indices are at least `firstIndex`
  // could hold a better candidate than the best so far.
  bool CouldBeat(std::int64_t bound, std::int32_t firstIndex) const {
    return bound > bestError_ || (bound == bestError_ && firstIndex < bestIndex_);
  }

  std::int32_t width() const { return width_; }

 private:
  static constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

  std::int64_t Height(std::int32_t x, std::int32_t y) const {
    return heights_[static_cast<std::int64_t>(y) * width_ + x];
  }

  // Takes the point if its error is larger, or equal with a smaller index.
  void Consider(std::int64_t error, std::int32_t index) {
    if (error > bestError_ || (error == bestError_ && index < bestIndex_)) {
      bestError_ = error;
      bestIndex_ = index;
    }
  }

  const std::int32_t width_;
  const std::uint16_t* const heights_;
  const EdgeFunction edges_[3];
  const std::int64_t twiceArea_;
  const std::int32_t left_, right_, top_, bottom_;
  std::int64_t planeX_ = 0, planeY_ = 0, plane0_ = 0;
  bool fitsIn32_ = false;
  // Points on the plane (error 0) are never candidates, so the search starts at error 1.
  std::int64_t bestError_ = 1;
  std::int32_t bestIndex_ = kNone;
};

}  // namespace

CandidateScanner::CandidateScanner(const HeightMap& map)
    : map_(map),
      blocks_(map),
      rowFirst_(static_cast<std::size_t>(map.height)),
      rowLast_(static_cast<std::size_t>(map.height)),
      clipFirst_(static_cast<std::size_t>(map.height)),
      clipLast_(static_cast<std::size_t>(map.height)) {
  reached_.reserve(static_cast<std::size_t>(blocks_.columns()) *
                   ((map.height + HeightBlocks::kSize - 1) >> HeightBlocks::kShift));
}

Candidate CandidateScanner::Find(GridPoint a, GridPoint b, GridPoint c) {
  TriangleSearch search(map_, a, b, c);
  if (search.boxPoints() <= kPointByPoint) {
    search.ScanBox();
    return search.Result();
  }
  search.FindSpans(rowFirst_.data(), rowLast_.data());
  if (search.boxPoints() < kBlockByBlock) {
    search.ScanSpans(rowFirst_.data(), rowLast_.data(), search.top(), search.bottom());
    return search.Result();
  }

  // Bound every block the triangle reaches, over the part of the block its rows reach.
  constexpr std::int32_t kShift = HeightBlocks::kShift, kSize = HeightBlocks::kSize;
  reached_.clear();
  std::size_t largest = 0;
  for (std::int32_t row = search.top() >> kShift; row <= search.bottom() >> kShift; ++row) {
    const std::int32_t y0 = std::max(search.top(), row << kShift);
    const std::int32_t y1 = std::min(search.bottom(), (row << kShift) + kSize - 1);
    std::int32_t from = std::numeric_limits<std::int32_t>::max(), to = -1;
    for (std::int32_t y = y0; y <= y1; ++y) {
      if (rowFirst_[y] > rowLast_[y]) continue;
      from = std::min(from, rowFirst_[y]);
      to = std::max(to, rowLast_[y]);
    }
    for (std::int32_t column = from >> kShift; from <= to && column <= to >> kShift; ++column) {
      const std::int32_t x0 = std::max(from, column << kShift);
      const std::int32_t x1 = std::min(to, (column << kShift) + kSize - 1);
      const std::int64_t bound =
          search.Bound(x0, x1, y0, y1, blocks_.lowest(column, row), blocks_.highest(column, row));
      if (bound < 1) continue;  // every point of the block lies on the plane
      if (reached_.empty() || bound > reached_[largest].bound) largest = reached_.size();
      reached_.push_back({bound, column, row});
    }
  }

  // Scan the block of largest bound first: it most likely holds the candidate, and a large error
  // found early lets the search skip more of the other blocks. Then, band by band, every run of
  // neighbouring blocks that could still hold a better point, as one segment per row.
  if (reached_.empty()) return search.Result();
  const auto scanColumns = [&](std::int32_t band, std::int32_t x0, std::int32_t x1) {
    const std::int32_t y0 = std::max(search.top(), band << kShift);
    const std::int32_t y1 = std::min(search.bottom(), (band << kShift) + kSize - 1);
    for (std::int32_t y = y0; y <= y1; ++y) {
      clipFirst_[y] = std::max(rowFirst_[y], x0);
      clipLast_[y] = std::min(rowLast_[y], x1);
    }
    search.ScanSpans(clipFirst_.data(), clipLast_.data(), y0, y1);
  };
  const BlockBound first = reached_[largest];
  scanColumns(first.row, first.column << kShift, (first.column << kShift) + kSize - 1);
  reached_[largest].bound = 0;
  const auto couldBeat = [&](const BlockBound& block) {
    const std::int32_t firstIndex =
        std::max(search.top(), block.row << kShift) * search.width() + (block.column << kShift);
    return search.CouldBeat(block.bound, firstIndex);
  };
  for (std::size_t i = 0; i < reached_.size();) {
    if (!couldBeat(reached_[i])) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < reached_.size() && reached_[end].row == reached_[i].row &&
           reached_[end].column == reached_[end - 1].column + 1 && couldBeat(reached_[end]))
      ++end;
    scanColumns(reached_[i].row, reached_[i].column << kShift,
                (reached_[end - 1].column << kShift) + kSize - 1);
    i = end;
  }
  return search.Result();
}

}  // namespace skyloom
