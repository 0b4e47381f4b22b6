// Block minima and maxima in one pass over the map.
#include "terra/height_blocks.h"

#include <algorithm>

namespace skyloom {

HeightBlocks::HeightBlocks(const HeightMap& map) : columns_((map.width + kSize - 1) >> kShift) {
  const std::int32_t rows = (map.height + kSize - 1) >> kShift;
  const auto count = static_cast<std::size_t>(columns_) * rows;
  lowest_.assign(count, 0xFFFF);
  highest_.assign(count, 0);
  for (std::int32_t y = 0; y < map.height; ++y) {
    const std::uint16_t* row = map.values.data() + static_cast<std::size_t>(y) * map.width;
    std::uint16_t* lowest = lowest_.data() + static_cast<std::size_t>(y >> kShift) * columns_;
    std::uint16_t* highest = highest_.data() + static_cast<std::size_t>(y >> kShift) * columns_;
    for (std::int32_t column = 0; column < columns_; ++column) {
      const std::int32_t from = column << kShift;
      const std::int32_t to = std::min(from + kSize, map.width);
      std::uint16_t low = lowest[column], high = highest[column];
      for (std::int32_t x = from; x < to; ++x) {
        low = std::min(low, row[x]);
        high = std::max(high, row[x]);
      }
      lowest[column] = low;
      highest[column] = high;
    }
  }
}

}  // namespace skyloom
