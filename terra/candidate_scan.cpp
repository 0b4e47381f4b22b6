// Candidate search. Every error is an exact integer, |height * twiceArea - plane(x, y)|, where
// plane(x, y) is the triangle's plane times twiceArea, a linear function with integer terms.
// Triangles with small bounding boxes are scanned over the whole box, eight points a step, each
// point tested against the sides; larger ones over the columns each row owns; large ones block by
// block, skipping every block whose heights cannot differ from the plane by more than the best
// error found so far.
#include "terra/candidate_scan.h"

#include <algorithm>
#include <limits>

#include "terra/column_walk.h"
#include "terra/edge_rule.h"
#include "terra/scan_kernels.h"

namespace skyloom {
namespace {

// Up to this many points in its bounding box, a triangle is scanned over the whole box: working out
// the owned columns of its rows (two divisions a side, then a walk) costs more than the points
// outside it that the box scan tests and drops, eight or sixteen at a time. Measured on the
// benchmark maps, 4096 against the 2048 that suited eight lanes alone took 5 to 10% off meshing
// to 1000 vertices, with eight lanes as with sixteen.
constexpr std::int64_t kWholeBox = 4096;
// From this many points in its bounding box, a triangle is scanned block by block: below it the
// block bounds cost more than the points they let it skip (16384 against 8192 and 4096: a few
// per cent off at 1000 vertices, the same beyond).
constexpr std::int64_t kBlockByBlock = 16384;

// Branch-free: which corner is leftmost or topmost is a coin toss for the processor.
std::int32_t Smaller(std::int32_t x, std::int32_t y) {
  const std::int32_t difference = x - y;
  return y + (difference & (difference >> 31));
}
std::int32_t Larger(std::int32_t x, std::int32_t y) {
  const std::int32_t difference = x - y;
  return x - (difference & (difference >> 31));
}

// The terms of the triangle a, b, c (counter-clockwise) on `map`, whose heights are also in
// `heights`.
template <typename Height>
void MakeTerms(const HeightMap& map, const Height* heights, GridPoint a, GridPoint b, GridPoint c,
               TriangleTerms* terms) {
  TriangleTerms& t = *terms;
  t.twiceArea = Turn(a, b, c);
  t.left = Smaller(Smaller(a.x, b.x), c.x);
  t.right = Larger(Larger(a.x, b.x), c.x);
  t.top = Smaller(Smaller(a.y, b.y), c.y);
  t.bottom = Larger(Larger(a.y, b.y), c.y);
  // Side k runs from corner k + 1 to corner k + 2, facing corner k. Each term is formed in a
  // register and stored once: gathering them in a local array first made the compiler copy it
  // with wide loads of narrow stores just made, which stall.
  const EdgeFunction e0 = MakeEdgeFunction(b, c, map.width, map.height);
  const EdgeFunction e1 = MakeEdgeFunction(c, a, map.width, map.height);
  const EdgeFunction e2 = MakeEdgeFunction(a, b, map.width, map.height);
  t.edgeA[0] = e0.a;
  t.edgeA[1] = e1.a;
  t.edgeA[2] = e2.a;
  t.edgeB[0] = e0.b;
  t.edgeB[1] = e1.b;
  t.edgeB[2] = e2.b;
  t.edgeC[0] = e0.c - e0.bias;
  t.edgeC[1] = e1.c - e1.bias;
  t.edgeC[2] = e2.c - e2.bias;
  // The plane times twiceArea: each corner's height weighted by the edge function of the side
  // facing it, which is twiceArea at that corner and 0 at the other two.
  const std::int64_t za = heights[a.y * map.width + a.x], zb = heights[b.y * map.width + b.x],
                     zc = heights[c.y * map.width + c.x];
  t.planeX = za * e0.a + zb * e1.a + zc * e2.a;
  t.planeY = za * e0.b + zb * e1.b + zc * e2.b;
  t.plane0 = za * e0.c + zb * e1.c + zc * e2.c;
}

// Whether the scan loops may work in 32-bit lanes. Inside the triangle the plane lies between the
// corners' heights, so every owned point's values lie in 0..maxValue * twiceArea.
bool Narrow(const HeightMap& map, const TriangleTerms& t) {
  return std::int64_t{map.maxValue} * t.twiceArea < (std::int64_t{1} << 30);
}

// The candidate of a triangle whose box is scanned whole: a box of up to eight columns one step a
// row in eight lanes (sixteen lanes taking two rows a step made meshing to 30000 vertices, whose
// boxes are mostly that small, 5 to 20% slower), a wider one in sixteen lanes where `wide`.
template <typename Height>
BestPoint ScanWholeBox(const Height* heights, const HeightMap& map, const TriangleTerms& t,
                       bool wide) {
  const bool narrow = Narrow(map, t);
  if (t.right - t.left < 8) {
    return narrow ? ScanColumn<Height, std::int32_t>(heights, map.width, t)
                  : ScanColumn<Height, std::int64_t>(heights, map.width, t);
  }
  if (!narrow) return ScanBox<Height, std::int64_t>(heights, map.width, t);
  return wide ? WideScanBox(heights, map.width, t)
              : ScanBox<Height, std::int32_t>(heights, map.width, t);
}

// The candidate among the given columns of rows y0..y1; in sixteen lanes where `wide`.
template <typename Height>
BestPoint ScanRows(const Height* heights, const HeightMap& map, const TriangleTerms& t,
                   std::int32_t y0, std::int32_t y1, const std::int32_t* first,
                   const std::int32_t* last, bool wide) {
  if (!Narrow(map, t))
    return ScanSpans<Height, std::int64_t>(heights, map.width, t, y0, y1, first, last);
  return wide ? WideScanSpans(heights, map.width, t, y0, y1, first, last)
              : ScanSpans<Height, std::int32_t>(heights, map.width, t, y0, y1, first, last);
}

std::int64_t BoxPoints(const TriangleTerms& t) {
  return std::int64_t{t.right - t.left + 1} * (t.bottom - t.top + 1);
}

// The search of a larger triangle: its sides, its plane and the best point so far.
class TriangleSearch {
 public:
  TriangleSearch(const TriangleTerms& terms, GridPoint a, GridPoint b, GridPoint c,
                 std::int32_t width)
      : width_(width), corners_{a, b, c}, terms_(terms) {}

  std::int64_t boxPoints() const { return BoxPoints(terms_); }
  std::int32_t top() const { return terms_.top; }
  std::int32_t bottom() const { return terms_.bottom; }
  std::int32_t width() const { return width_; }

  Candidate Result() const {
    Candidate found;
    found.twiceArea = terms_.twiceArea;
    if (bestIndex_ != kNone) {
      found.index = bestIndex_;
      found.error = bestError_;
    }
    return found;
  }

  // The owned columns of every row: from each side's edge function, a * x >= -b * y - c (bias
  // taken off c). A side with a > 0 bounds rows on the left, one with a < 0 on the right, and a
  // level side (a == 0) may leave out its row. A side only bounds the rows it spans: any other
  // row's part of the triangle lies strictly inside its half-plane.
  void FindSpans(std::int32_t* first, std::int32_t* last) const {
    for (std::int32_t y = terms_.top; y <= terms_.bottom; ++y) {
      first[y] = terms_.left;
      last[y] = terms_.right;
    }
    for (std::int32_t k = 0; k < 3; ++k) {
      const std::int64_t a = terms_.edgeA[k], b = terms_.edgeB[k], c = terms_.edgeC[k];
      const GridPoint from = corners_[(k + 1) % 3], to = corners_[(k + 2) % 3];
      const std::int32_t y0 = std::min(from.y, to.y), y1 = std::max(from.y, to.y);
      if (a == 0) {
        if (-b * y0 - c > 0) last[y0] = first[y0] - 1;
        continue;
      }
      // Even and odd rows walked side by side: each step of a walk waits for the one before, and
      // two walks fill that wait.
      ColumnWalk walk(a, b, c, y0);
      ColumnWalk even = walk.EveryOtherRow();
      walk.Step();
      ColumnWalk odd = walk.EveryOtherRow();
      const auto bound = [&](std::int32_t y, std::int64_t column) {
        if (a > 0) {
          first[y] = static_cast<std::int32_t>(std::max<std::int64_t>(first[y], column));
        } else {
          last[y] = static_cast<std::int32_t>(std::min<std::int64_t>(last[y], column));
        }
      };
      std::int32_t y = y0;
      for (; y < y1; y += 2, even.Step(), odd.Step()) {
        bound(y, even.column());
        bound(y + 1, odd.column());
      }
      if (y == y1) bound(y, even.column());
    }
  }

  // The most that a point in columns x0..x1 and rows y0..y1 with heights low..high can differ
  // from the plane. The plane is linear, so its extremes over the rectangle lie at its corners.
  std::int64_t Bound(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                     std::int64_t low, std::int64_t high) const {
    const TriangleTerms& t = terms_;
    const std::int64_t base = t.planeX * x0 + t.planeY * y0 + t.plane0;
    const std::int64_t acrossX = t.planeX * (x1 - x0), acrossY = t.planeY * (y1 - y0);
    const std::int64_t planeLow =
        base + std::min<std::int64_t>(acrossX, 0) + std::min<std::int64_t>(acrossY, 0);
    const std::int64_t planeHigh =
        base + std::max<std::int64_t>(acrossX, 0) + std::max<std::int64_t>(acrossY, 0);
    return std::max(high * t.twiceArea - planeLow, planeHigh - low * t.twiceArea);
  }

  // Whether points whose errors are at most `bound` and whose indices are at least `firstIndex`
  // could hold a better candidate than the best so far.
  bool CouldBeat(std::int64_t bound, std::int32_t firstIndex) const {
    return bound > bestError_ || (bound == bestError_ && firstIndex < bestIndex_);
  }

  // Takes the point if its error is larger, or equal with a smaller index.
  void Consider(BestPoint found) {
    if (found.error > bestError_ || (found.error == bestError_ && found.index < bestIndex_)) {
      bestError_ = found.error;
      bestIndex_ = found.index;
    }
  }

 private:
  static constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();

  const std::int32_t width_;
  const GridPoint corners_[3];
  const TriangleTerms& terms_;
  // Points on the plane (error 0) are never candidates, so the search starts at error 1.
  std::int64_t bestError_ = 1;
  std::int32_t bestIndex_ = kNone;
};

// The heights in `map`, each as a Height, followed by the padding the scan loops read past a row.
template <typename Height>
std::vector<Height> PaddedHeights(const HeightMap& map) {
  std::vector<Height> heights(map.values.size() + kScanPadding);
  std::copy(map.values.begin(), map.values.end(), heights.begin());
  return heights;
}

}  // namespace

CandidateScanner::CandidateScanner(const HeightMap& map)
    : map_(map),
      wide_(WideLanes()),
      blocks_(map),
      rowFirst_(static_cast<std::size_t>(map.height)),
      rowLast_(static_cast<std::size_t>(map.height)),
      clipFirst_(static_cast<std::size_t>(map.height)),
      clipLast_(static_cast<std::size_t>(map.height)) {
  // Heights that fit in a byte are kept as bytes: half the memory to stream through.
  if (map.maxValue <= 0xFF) {
    bytes_ = PaddedHeights<std::uint8_t>(map);
  } else {
    shorts_ = PaddedHeights<std::uint16_t>(map);
  }
  reached_.reserve(static_cast<std::size_t>(blocks_.columns()) *
                   ((map.height + HeightBlocks::kSize - 1) >> HeightBlocks::kShift));
}

Candidate CandidateScanner::Find(GridPoint a, GridPoint b, GridPoint c) {
  return bytes_.empty() ? Search(shorts_.data(), a, b, c) : Search(bytes_.data(), a, b, c);
}

template <typename Height>
Candidate CandidateScanner::Search(const Height* heights, GridPoint a, GridPoint b, GridPoint c) {
  TriangleTerms terms;
  MakeTerms(map_, heights, a, b, c, &terms);
  if (BoxPoints(terms) <= kWholeBox) {
    const BestPoint found = ScanWholeBox(heights, map_, terms, wide_);
    Candidate candidate;
    candidate.twiceArea = terms.twiceArea;
    if (found.error > 0) {
      candidate.index = found.index;
      candidate.error = found.error;
    }
    return candidate;
  }
  return SearchLarge(heights, terms, a, b, c);
}

// Kept out of Search, so that the path of the many small triangles is not slowed by the registers
// and the stack this one needs.
template <typename Height>
__attribute__((noinline)) Candidate CandidateScanner::SearchLarge(const Height* heights,
                                                                  const TriangleTerms& terms,
                                                                  GridPoint a, GridPoint b,
                                                                  GridPoint c) {
  TriangleSearch search(terms, a, b, c, map_.width);
  search.FindSpans(rowFirst_.data(), rowLast_.data());
  if (search.boxPoints() < kBlockByBlock) {
    search.Consider(ScanRows(heights, map_, terms, search.top(), search.bottom(), rowFirst_.data(),
                             rowLast_.data(), wide_));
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
    search.Consider(
        ScanRows(heights, map_, terms, y0, y1, clipFirst_.data(), clipLast_.data(), wide_));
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
