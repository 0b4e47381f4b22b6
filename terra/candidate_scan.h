// Finds a triangle's candidate: the grid point it owns whose height differs most from its plane.
#pragma once

#include <cstdint>
#include <vector>

#include "terra/height_blocks.h"
#include "terra/height_map.h"
#include "terra/predicates.h"
#include "terra/scan_kernels.h"

namespace skyloom {

// A triangle's candidate. The error is measured exactly, as |height * twiceArea - plane *
// twiceArea| in integers, so the true error is error / twiceArea. index is -1 when no owned point
// lies off the plane (error 0).
struct Candidate {
  std::int32_t index = -1;
  std::int64_t error = 0;
  std::int64_t twiceArea = 1;
};

// Scans triangles of one height map. Holds the map's block minima and maxima and scratch room
// reserved once; reuse one scanner for every triangle. The map must outlive the scanner.
class CandidateScanner {
 public:
  explicit CandidateScanner(const HeightMap& map);

  // The candidate of the triangle a, b, c (counter-clockwise on the picture). Of several points
  // with the same largest error, the one first in row order (smallest index) wins.
  Candidate Find(GridPoint a, GridPoint b, GridPoint c);

 private:
  // A block that the current triangle reaches, with the most its points can differ from the plane.
  struct BlockBound {
    std::int64_t bound;
    std::int32_t column;
    std::int32_t row;
  };

  template <typename Height>
  Candidate Search(const Height* heights, GridPoint a, GridPoint b, GridPoint c);
  // The search of a triangle too large to be scanned over its whole box.
  template <typename Height>
  Candidate SearchLarge(const Height* heights, const TriangleTerms& terms, GridPoint a, GridPoint b,
                        GridPoint c);

  const HeightMap& map_;
  const bool wide_;  // whether the processor runs the scan loops in sixteen lanes
  HeightBlocks blocks_;
  std::vector<std::uint8_t> bytes_;      // the heights as bytes when the maximum allows, padded
  std::vector<std::uint16_t> shorts_;    // otherwise as they are, padded
  std::vector<std::int32_t> rowFirst_;   // per grid row: first column the current triangle owns
  std::vector<std::int32_t> rowLast_;    // and the last (first > last: none)
  std::vector<std::int32_t> clipFirst_;  // the same, cut to the columns of a run of blocks
  std::vector<std::int32_t> clipLast_;
  std::vector<BlockBound> reached_;  // blocks of the current triangle
};

}  // namespace skyloom
