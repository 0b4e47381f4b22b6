// The height map cut into square blocks, with the lowest and highest height of each, so that a
// search can skip a block whose heights cannot stray from a plane by more than it has found.
#pragma once

#include <cstdint>
#include <vector>

#include "terra/height_map.h"

namespace skyloom {

class HeightBlocks {
 public:
  // Blocks of kSize x kSize points from the top-left corner; those on the right and bottom edges
  // may be cut short by the map. 16 x 16, a step of the widest scan loop across: bounding blocks
  // of 8 x 8 cost more than the points their finer bounds let a search skip (16 took 6 to 8% off
  // meshing to 1000 vertices on the benchmark maps; 32 was no better).
  static constexpr std::int32_t kShift = 4;
  static constexpr std::int32_t kSize = 1 << kShift;

  explicit HeightBlocks(const HeightMap& map);

  std::int32_t columns() const { return columns_; }
  std::int32_t lowest(std::int32_t column, std::int32_t row) const {
    return lowest_[static_cast<std::size_t>(row) * columns_ + column];
  }
  std::int32_t highest(std::int32_t column, std::int32_t row) const {
    return highest_[static_cast<std::size_t>(row) * columns_ + column];
  }

 private:
  std::int32_t columns_;
  std::vector<std::uint16_t> lowest_;
  std::vector<std::uint16_t> highest_;
};

}  // namespace skyloom
