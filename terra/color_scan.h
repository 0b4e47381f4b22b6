// Finds a triangle's candidate on a colour map: the grid point it owns whose colour lies farthest
// from the triangle's three colour planes, and how much the triangle as a whole is worth refining.
#pragma once

#include <cstdint>
#include <vector>

#include "terra/height_map.h"
#include "terra/predicates.h"

namespace skyloom {

// The candidate of a triangle on a colour map. index is -1 when no owned point lies measurably off
// the planes. priority is the sum over the owned points of the squared distance (over the three
// channels) between colour and planes: the triangle's share of the mesh's squared error, which the
// mesher lowers fastest by refining the triangle with the largest share first.
struct ColorCandidate {
  std::int32_t index = -1;
  double priority = 0.0;
};

// Scans triangles of one colour map (map.channels == 3); on a grey map it finds nothing. Holds the
// channels as planes of whole values, turned into single precision as they are scanned; the map
// must outlive the scanner.
class ColorScanner {
 public:
  explicit ColorScanner(const HeightMap& map);

  // The candidate of the triangle a, b, c (counter-clockwise on the picture): of the owned points
  // with the largest squared distance, the first in row order. Points are owned as the grey
  // search owns them, so each grid point counts in exactly one triangle.
  ColorCandidate Find(GridPoint a, GridPoint b, GridPoint c) const;

 private:
  template <typename Value>
  ColorCandidate Search(const Value* planes, GridPoint a, GridPoint b, GridPoint c) const;

  std::int32_t width_;
  std::int32_t height_;
  // Red, green and blue planes, each width * height values and padding: as bytes when every
  // value fits in one, otherwise as 16-bit values (the other vector stays empty). Whole values
  // take less memory than floats: a fresh page costs more to touch than the conversion in the scan.
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint16_t> shorts_;
  std::size_t planeSize_ = 0;
};

}  // namespace skyloom
