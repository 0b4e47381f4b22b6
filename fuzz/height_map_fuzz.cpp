// Fuzz target: terra's PGM reader either refuses the bytes, leaving the map as it was, or yields a
// map of the sizes it allows whose every value is within its maximum.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "terra/height_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyloom;
  HeightMap map;
  const Status status =
      ParseHeightMap(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.pgm", &map);
  if (!status.ok()) {
    FUZZ_CHECK(!status.message().empty());
    FUZZ_CHECK(map.width == 0 && map.height == 0 && map.values.empty());
    return 0;
  }
  FUZZ_CHECK(map.width >= kMinMapSide && map.width <= kMaxMapSide);
  FUZZ_CHECK(map.height >= kMinMapSide && map.height <= kMaxMapSide);
  FUZZ_CHECK(map.pointCount() <= kMaxMapPoints);
  FUZZ_CHECK(map.maxValue >= 1 && map.maxValue <= kMaxHeight);
  FUZZ_CHECK(static_cast<std::int64_t>(map.values.size()) == map.pointCount());
  for (const std::uint16_t value : map.values) FUZZ_CHECK(value <= map.maxValue);
  return 0;
}
