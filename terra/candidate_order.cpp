// Whether a map needs exact ties in the candidate order.
#include "terra/candidate_order.h"

namespace skyloom {

// Errors are fractions n / A with A at most (width - 1) * (height - 1) and n / A at most
// maxValue. Different ones differ by at least 1 / A^2, while two numbers that round to the same
// double lie within one unit in its last place, at most maxValue * 2^-52, of each other.
bool DoublesMayTie(const HeightMap& map) {
  const __int128 largestArea = static_cast<__int128>(map.width - 1) * (map.height - 1);
  return largestArea * largestArea * map.maxValue >= (static_cast<__int128>(1) << 52);
}

}  // namespace skyloom
