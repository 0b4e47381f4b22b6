// Block minima and maxima in one pass over the map.
#include "terra/height_blocks.h"

#include <algorithm>

namespace skyloom {

HeightBlocks::HeightBlocks(const HeightMap& map) : columns_((map.width + kSize - 1) >> kShift) {
  const std::int32_t rows = (map.height + kSize - 1) >> kShift;
  const auto count = static_cast<std::size_t>(columns_) * rows;
  lowest_.resize(count);
  highest_.resize(count);
  // Each band of kSize rows is first folded column by column into one row of minima and one of
  // maxima, a loop the compiler vectorises across the whole width; then each block's kSize
  // columns of those are folded.
  std::vector<std::uint16_t> bandLowest(static_cast<std::size_t>(map.width));
  std::vector<std::uint16_t> bandHighest(static_cast<std::size_t>(map.width));
  for (std::int32_t band = 0; band < rows; ++band) {
    std::fill(bandLowest.begin(), bandLowest.end(), 0xFFFF);
    std::fill(bandHighest.begin(), bandHighest.end(), 0);
    const std::int32_t end = std::min((band + 1) << kShift, map.height);
    for (std::int32_t y = band << kShift; y < end; ++y) {
      const std::uint16_t* row = map.values.data() + static_cast<std::size_t>(y) * map.width;
      for (std::int32_t x = 0; x < map.width; ++x) {
        bandLowest[x] = std::min(bandLowest[x], row[x]);
        bandHighest[x] = std::max(bandHighest[x], row[x]);
      }
    }
    for (std::int32_t column = 0; column < columns_; ++column) {
      const std::int32_t from = column << kShift, to = std::min(from + kSize, map.width);
      const std::size_t at = static_cast<std::size_t>(band) * columns_ + column;
      lowest_[at] = *std::min_element(bandLowest.begin() + from, bandLowest.begin() + to);
      highest_[at] = *std::max_element(bandHighest.begin() + from, bandHighest.begin() + to);
    }
  }
}

}  // namespace skyloom
