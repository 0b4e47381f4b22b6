// The inner loops of the candidate search: the largest error along row segments, vectorised.
#pragma once

#include <cstdint>

namespace skyloom {

// The largest |heights[i] * twiceArea - (plane + step * i)| for i in 0..count-1, or 0 when count
// is 0. The caller guarantees that every height * twiceArea and every plane value on the segment
// lies in 0..2^30, so that all of it fits in 32 bits.
std::int32_t RowError32(const std::uint16_t* heights, std::int32_t count, std::int32_t twiceArea,
                        std::int32_t plane, std::int32_t step);

// The same for any triangle: every value stays below 2^46.
std::int64_t RowError64(const std::uint16_t* heights, std::int32_t count, std::int64_t twiceArea,
                        std::int64_t plane, std::int64_t step);

// The rows top..bottom of a triangle, row y running from column first[y] to last[y] (none when
// first[y] > last[y]) of a map `width` points wide, against the plane planeX * x + planeY * y +
// plane0: the largest error, and the first row that has it (-1 when the largest error is 0).
struct SpansError {
  std::int64_t largest;
  std::int32_t row;
};
SpansError SpansError32(const std::uint16_t* heights, std::int32_t width, std::int32_t top,
                        std::int32_t bottom, const std::int32_t* first, const std::int32_t* last,
                        std::int32_t twiceArea, std::int64_t planeX, std::int64_t planeY,
                        std::int64_t plane0);
SpansError SpansError64(const std::uint16_t* heights, std::int32_t width, std::int32_t top,
                        std::int32_t bottom, const std::int32_t* first, const std::int32_t* last,
                        std::int64_t twiceArea, std::int64_t planeX, std::int64_t planeY,
                        std::int64_t plane0);

}  // namespace skyloom
