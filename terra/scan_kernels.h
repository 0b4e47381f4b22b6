// The inner loops of the candidate search: a triangle's points against its plane, eight at a time.
#pragma once

#include <cstdint>

namespace skyloom {

// Heights are read up to sixteen at a time, so every array handed to the loops below must hold
// this many readable values after its last point; the values there are never counted.
inline constexpr std::int32_t kScanPadding = 16;

// A triangle in the terms of the loops. Point (x, y) belongs to it when edgeA[k] * x + edgeB[k] *
// y + edgeC[k] >= 0 for every side k (each side's bias already taken off edgeC); its error, times
// twiceArea, is |height * twiceArea - (planeX * x + planeY * y + plane0)|.
struct TriangleTerms {
  std::int64_t edgeA[3];
  std::int64_t edgeB[3];
  std::int64_t edgeC[3];
  std::int64_t planeX;
  std::int64_t planeY;
  std::int64_t plane0;
  std::int64_t twiceArea;
  std::int32_t left, right, top, bottom;  // the bounding box
};

// The point of largest error in a region, and of those the first in row order: its error (times
// twiceArea) and grid index; error 0 and index -1 when every point lies on the plane.
struct BestPoint {
  std::int64_t error;
  std::int32_t index;
};

// Each loop comes for bytes or 16-bit heights (Height) and for 32-bit or 64-bit arithmetic
// (Lane, std::int32_t or std::int64_t). 32-bit lanes are exact when every owned point's height *
// twiceArea and plane value lie in 0..2^30.

// Every point of the bounding box, each tested against the three sides: for small triangles,
// where working out each row's owned columns would cost more than testing the few points. The
// box must be at most eight columns wide.
template <typename Height, typename Lane>
BestPoint ScanColumn(const Height* heights, std::int32_t width, const TriangleTerms& triangle);

// The same for a box of any width.
template <typename Height, typename Lane>
BestPoint ScanBox(const Height* heights, std::int32_t width, const TriangleTerms& triangle);

// Rows y0..y1, row y from column first[y] to last[y] (none when first[y] > last[y]); the caller
// has worked out which columns the triangle owns.
template <typename Height, typename Lane>
BestPoint ScanSpans(const Height* heights, std::int32_t width, const TriangleTerms& triangle,
                    std::int32_t y0, std::int32_t y1, const std::int32_t* first,
                    const std::int32_t* last);

// The box and span loops in sixteen 32-bit lanes, twice the points a step, for processors with
// AVX-512 (the x86-64-v4 level) alone: call them only where WideLanes() is true. The same terms,
// limits and results as the loops above with Lane std::int32_t.
bool WideLanes();

BestPoint WideScanBox(const std::uint8_t* heights, std::int32_t width,
                      const TriangleTerms& triangle);
BestPoint WideScanBox(const std::uint16_t* heights, std::int32_t width,
                      const TriangleTerms& triangle);
BestPoint WideScanSpans(const std::uint8_t* heights, std::int32_t width,
                        const TriangleTerms& triangle, std::int32_t y0, std::int32_t y1,
                        const std::int32_t* first, const std::int32_t* last);
BestPoint WideScanSpans(const std::uint16_t* heights, std::int32_t width,
                        const TriangleTerms& triangle, std::int32_t y0, std::int32_t y1,
                        const std::int32_t* first, const std::int32_t* last);

}  // namespace skyloom
