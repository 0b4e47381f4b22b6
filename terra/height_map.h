// The height map the mesher works on, and the reader of its file: a grey PGM (plain P2 or binary
// P5) or a colour PPM (plain P3 or binary P6).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/status.h"
#include "terra/predicates.h"

namespace skyloom {

// Sizes the mesher takes: each side 2 to kMaxMapSide points (exact predicates need coordinates
// below kMaxCoordinate), and at most kMaxMapPoints points in all (128 MiB of heights).
inline constexpr std::int32_t kMinMapSide = 2;
inline constexpr std::int32_t kMaxMapSide = kMaxCoordinate;
inline constexpr std::int64_t kMaxMapPoints = std::int64_t{1} << 26;
inline constexpr std::int32_t kMaxHeight = 65535;

struct HeightMap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t maxValue = 0;
  // Row by row from the top, each row from the left: point (x, y) is values[y * width + x].
  // Every value is at most maxValue (the search sizes its arithmetic by it).
  std::vector<std::uint16_t> values;
  // 1 for a grey map; 3 for a colour map, whose values are then the mean of the three channels
  // rounded down and whose channels are kept in colors.
  std::int32_t channels = 1;
  // A colour map's red, green and blue of point (x, y) at colors[3 * (y * width + x)] onwards,
  // each at most maxValue; empty for a grey map.
  std::vector<std::uint16_t> colors;

  std::int64_t pointCount() const { return std::int64_t{width} * height; }
  GridPoint PointOf(std::int32_t index) const { return {index % width, index / width}; }
};

// Reads a PGM or PPM image from `bytes`; `name` names the file in messages. On failure *map is
// unchanged.
Status ParseHeightMap(std::string_view bytes, const std::string& name, HeightMap* map);

// Reads the PGM or PPM file at `path` into *map.
Status ReadHeightMap(const std::filesystem::path& path, HeightMap* map);

}  // namespace skyloom
