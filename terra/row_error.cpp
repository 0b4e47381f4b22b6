// Row errors, written so that the compiler vectorises them; on x86-64 each entry point is also
// built for AVX2 and the processor's best version is picked when the program loads.
#include "terra/row_error.h"

#include <cstdlib>

#if defined(__x86_64__) && defined(__GNUC__)
#define TERRA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TERRA_VECTOR_CLONES
#endif

namespace skyloom {
namespace {

// Row32 relies on the caller's 2^30 bound: each heights[i] * twiceArea and each plane + step * i
// fits in int32, so their difference does too. Example: height 3, twiceArea 4, plane 10, step 2, i
// = 1 gives |12 - 12| = 0.
inline std::int32_t Row32(const std::uint16_t* heights, std::int32_t count, std::int32_t twiceArea,
                          std::int32_t plane, std::int32_t step) {
  // Starting at 0 is what makes an empty segment (count 0) return 0.
  std::int32_t largest = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t error =
        std::abs(static_cast<std::int32_t>(heights[i]) * twiceArea - (plane + step * i));
    largest = largest > error ? largest : error;
  }
  return largest;
}

inline std::int64_t Row64(const std::uint16_t* heights, std::int32_t count, std::int64_t twiceArea,
                          std::int64_t plane, std::int64_t step) {
  std::int64_t largest = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // Height and area are both below 2^32: one unsigned widening multiply, exact.
    const auto scaled = static_cast<std::int64_t>(static_cast<std::uint64_t>(heights[i]) *
                                                  static_cast<std::uint64_t>(twiceArea));
    // Every value stays below 2^46, so the difference cannot overflow and llabs is exact.
    const std::int64_t error = std::llabs(scaled - (plane + step * i));
    largest = largest > error ? largest : error;
  }
  return largest;
}

}  // namespace

TERRA_VECTOR_CLONES
std::int32_t RowError32(const std::uint16_t* heights, std::int32_t count, std::int32_t twiceArea,
                        std::int32_t plane, std::int32_t step) {
  return Row32(heights, count, twiceArea, plane, step);
}

TERRA_VECTOR_CLONES
std::int64_t RowError64(const std::uint16_t* heights, std::int32_t count, std::int64_t twiceArea,
                        std::int64_t plane, std::int64_t step) {
  return Row64(heights, count, twiceArea, plane, step);
}

TERRA_VECTOR_CLONES
SpansError SpansError32(const std::uint16_t* heights, std::int32_t width, std::int32_t top,
                        std::int32_t bottom, const std::int32_t* first, const std::int32_t* last,
                        std::int32_t twiceArea, std::int64_t planeX, std::int64_t planeY,
                        std::int64_t plane0) {
  // A row replaces the result only with a strictly larger error. So when every error is 0 the row
  // stays -1, and of rows with equal largest errors the topmost wins.
  SpansError result{0, -1};
  for (std::int32_t y = top; y <= bottom; ++y) {
    // Rows with first > last hold no grid point of the triangle; skipping them keeps Row32 from
    // getting a negative count.
    if (first[y] > last[y]) continue;
    // The plane is evaluated in 64 bits at the row's first column, then narrowed. Row32 then adds
    // planeX per column. Example: planeX 3, planeY 5, plane0 7, y 2, first 4 gives 12 + 10 + 7 =
    // 29; column 5 gets 32.
    const auto plane = static_cast<std::int32_t>(planeX * first[y] + planeY * y + plane0);
    // Heights are row-major, so the segment starts at y * width + first[y], with the offset
    // computed in 64 bits.
    const std::int32_t largest =
        Row32(heights + static_cast<std::int64_t>(y) * width + first[y], last[y] - first[y] + 1,
              twiceArea, plane, static_cast<std::int32_t>(planeX));
    if (largest > result.largest) result = {largest, y};
  }
  return result;
}

TERRA_VECTOR_CLONES
SpansError SpansError64(const std::uint16_t* heights, std::int32_t width, std::int32_t top,
                        std::int32_t bottom, const std::int32_t* first, const std::int32_t* last,
                        std::int64_t twiceArea, std::int64_t planeX, std::int64_t planeY,
                        std::int64_t plane0) {
  SpansError result{0, -1};
  for (std::int32_t y = top; y <= bottom; ++y) {
    if (first[y] > last[y]) continue;
    // Same as SpansError32, but the plane value is never narrowed.
    const std::int64_t largest =
        Row64(heights + static_cast<std::int64_t>(y) * width + first[y], last[y] - first[y] + 1,
              twiceArea, planeX * first[y] + planeY * y + plane0, planeX);
    if (largest > result.largest) result = {largest, y};
  }
  return result;
}

}  // namespace skyloom
