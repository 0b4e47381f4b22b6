// The order in which the mesher takes triangles: by the error of their candidates, largest first,
// then by the candidate's grid index, smallest first, exactly.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "terra/height_map.h"

namespace skyloom {

// A candidate's exact error: the fraction numerator / twiceArea (numerator below 2^46, twiceArea
// below 2^29).
struct ExactError {
  std::int64_t numerator;
  std::int64_t twiceArea;
};

// Entries and their order are defined here, so that the heap's loops inline them.
//
// A triangle's place in the mesher's heap, as one 128-bit key read high half first: the
// candidate's error rounded to a double (positive doubles order as their bit patterns do), then
// the candidate's grid index subtracted from 2^32 - 1, then the triangle. A larger key comes
// first: a larger error, then a smaller grid index (no two triangles share a candidate).
struct CandidateEntry {
  std::uint64_t low;    // (2^32 - 1 - point) << 32 | triangle
  std::uint64_t error;  // the bits of the error as a double

  CandidateEntry(const ExactError& exact, std::int32_t point, std::int32_t triangle)
      : low((std::uint64_t{0xFFFFFFFFu - static_cast<std::uint32_t>(point)} << 32) |
            static_cast<std::uint32_t>(triangle)),
        error(std::bit_cast<std::uint64_t>(static_cast<double>(exact.numerator) /
                                           static_cast<double>(exact.twiceArea))) {}
  // The same for an error known only as a double (on colour maps, where ties are not exact).
  CandidateEntry(double error, std::int32_t point, std::int32_t triangle)
      : low((std::uint64_t{0xFFFFFFFFu - static_cast<std::uint32_t>(point)} << 32) |
            static_cast<std::uint32_t>(triangle)),
        error(std::bit_cast<std::uint64_t>(error)) {}
  double errorValue() const { return std::bit_cast<double>(error); }
  std::int32_t point() const { return static_cast<std::int32_t>(0xFFFFFFFFu - (low >> 32)); }
  std::int32_t item() const { return static_cast<std::int32_t>(low & 0xFFFFFFFFu); }
};

// Whether two different exact errors on this map could round to the same double, so that equal
// doubles must be told apart by their fractions.
bool DoublesMayTie(const HeightMap& map);

// Rounding keeps order, so different doubles order the exact errors. With `exact` (each
// triangle's exact error, by triangle) equal doubles are compared as fractions first; without,
// equal doubles are taken as equal errors, true where DoublesMayTie is false.
struct CandidateOrder {
  const std::vector<ExactError>* exact = nullptr;

  bool operator()(const CandidateEntry& x, const CandidateEntry& y) const {
    if (exact != nullptr && x.error == y.error) {
      const ExactError& ex = (*exact)[x.item()];
      const ExactError& ey = (*exact)[y.item()];
      const __int128 left = static_cast<__int128>(ex.numerator) * ey.twiceArea;
      const __int128 right = static_cast<__int128>(ey.numerator) * ex.twiceArea;
      if (left != right) return left > right;
    }
    using Key = unsigned __int128;
    return (Key{x.error} << 64 | x.low) > (Key{y.error} << 64 | y.low);
  }
};

}  // namespace skyloom
