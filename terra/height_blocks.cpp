// Block minima and maxima in one pass over the map.
#include "terra/height_blocks.h"

#include <algorithm>

namespace skyloom {

HeightBlocks::HeightBlocks(const HeightMap& map)
    : columns_((map.width + kSize - 1) >> kShift) {
  const std::int32_t rows = (map.height + kSize - 1) >> kShift;
  const auto count = static_cast<std::size_t>(columns_) * rows;
  lowest_.assign(count, 0xFFFF);
  highest_.assign(count, 0);
  for (std::int32_t y = 0; y < map.height; ++y) {
    const std::uint16_t* row = map.values.data() + static_cast<std::size_t>(y) * map.width;
    const std::size_t blockRow = static_cast<std::size_t>(y >> kShift) * columns_;
    for (std::int32_t x = 0; x < map.width; ++x) {
      const std::size_t block = blockRow + (x >> kShift);
      lowest_[block] = std::min(lowest_[block], row[x]);
      highest_[block] = std::max(highest_[block], row[x]);
    }
  }
}

}  // namespace skyloom
