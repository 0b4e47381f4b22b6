// The whole of terra's work on maps of many kinds, pinned byte for byte: each map file is read,
// meshed and written as terra does it, and the OBJ file must keep the length and checksum it had
// when these meshes were first checked. Reading, meshing and writing may get faster; the meshes
// may not change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "bench/terra/bench_maps.h"
#include "terra/height_map.h"
#include "terra/mesher.h"
#include "terra/obj_writer.h"
#include "tests/support/scratch_folder.h"
#include "tests/terra/terra_fixtures.h"

namespace skyloom {
namespace {

using testing::MakeMap;

// FNV-1a, 64 bits: simple, and the same on every platform.
std::uint64_t Checksum(const std::string& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3u;
  }
  return hash;
}

// Stars: a black sky with single bright points and a few soft blobs, as the built-in pictures
// have them (most of the map exact, a little of it very sharp).
HeightMap StarsMap() {
  std::mt19937 random(7);
  HeightMap map = MakeMap(640, 480, 255, [](int, int) { return 0; });
  for (int star = 0; star < 900; ++star) {
    const std::size_t at = random() % map.values.size();
    map.values[at] = static_cast<std::uint16_t>(60 + random() % 196);
  }
  for (int blob = 0; blob < 12; ++blob) {
    const int cx = static_cast<int>(random() % 640), cy = static_cast<int>(random() % 480);
    for (int y = std::max(0, cy - 12); y < std::min(480, cy + 13); ++y) {
      for (int x = std::max(0, cx - 12); x < std::min(640, cx + 13); ++x) {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        const int glow = static_cast<int>(230 * std::exp(-d2 / 18.0));
        std::uint16_t& value = map.values[static_cast<std::size_t>(y) * 640 + x];
        value = static_cast<std::uint16_t>(std::max<int>(value, glow));
      }
    }
  }
  return map;
}

// Hard edges: flat blocks, thin strokes and a diagonal band, like lettering on a plain ground.
HeightMap EdgesMap() {
  return MakeMap(640, 480, 255, [](int x, int y) {
    if ((x / 40 + y / 30) % 5 == 0 && x % 40 < 28 && y % 30 < 20) return 220;
    if (x % 97 < 3 || y % 71 < 2) return 160;
    if (std::abs(x - 2 * y + 100) < 9) return 90;
    return 30;
  });
}

// A colour map's bytes: red, green and blue each follow their own pattern.
std::string ColourPpm(bool plain) {
  std::mt19937 random(17);
  const int width = 160, height = 120;
  std::string bytes = std::string(plain ? "P3" : "P6") + "\n160 120\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int rgb[3] = {(x * 255) / (width - 1), ((x / 20 + y / 15) % 2) * 200 + 20,
                          static_cast<int>(random() % 40) + (y > 60 ? 150 : 0)};
      for (const int value : rgb) {
        if (plain)
          bytes += std::to_string(value) + (x == width - 1 ? "\n" : " ");
        else
          bytes += static_cast<char>(value);
      }
    }
  }
  return bytes;
}

// The map as plain text over many lines, with comments in the header and between values.
std::string CommentedPgm(const HeightMap& map) {
  std::string text = "P2\n# made by hand\n" + std::to_string(map.width) + "  " +
                     std::to_string(map.height) + "\n# maximum:\n" + std::to_string(map.maxValue) +
                     "\n";
  for (std::size_t i = 0; i < map.values.size(); ++i) {
    text += std::to_string(map.values[i]);
    text += i % 17 == 16 ? "\r\n" : (i % 101 == 100 ? " # a comment\n" : "\t ");
  }
  return text;
}

struct BytesCase {
  const char* name;
  std::function<std::string()> file;
  std::int64_t target;
  std::size_t size;
  std::uint64_t checksum;
};

TEST(MeshBytesTest, EveryKindOfMapGivesTheMeshItAlwaysGave) {
  const auto skyloom = [](HeightMap (*make)()) {
    return [make] { return bench::SkyloomPgm(make()); };
  };
  const auto binary = [](HeightMap (*make)()) {
    return [make] { return bench::BinaryPgm(make()); };
  };
  const auto deepNoise = [] { return testing::NoiseMap(300, 200, 65535, 3); };
  const auto twoLevels = [] {
    std::mt19937 random(51);
    return MakeMap(640, 480, 65535, [&](int, int) { return random() % 3 == 0 ? 65535 : 0; });
  };
  const BytesCase cases[] = {
      {"nebula, 1000", skyloom(bench::NebulaMap), 1000, 39910, 0x7DE2EF5FBFE439A0u},
      {"nebula, 8000", skyloom(bench::NebulaMap), 8000, 368522, 0xEC064320B1DE5DBAu},
      {"nebula, 30000", skyloom(bench::NebulaMap), 30000, 1520915, 0x9138DAD6FBB0181Cu},
      {"noise, 1000", skyloom(bench::NoiseMap), 1000, 39506, 0xD2AF197A6BE5368Eu},
      {"noise, 8000", skyloom(bench::NoiseMap), 8000, 365999, 0x5FF3A3DB281FB021u},
      {"noise, 30000", skyloom(bench::NoiseMap), 30000, 1511345, 0x68FCD6971D3CD038u},
      {"noise as binary, 8000", binary(bench::NoiseMap), 8000, 365999, 0x5FF3A3DB281FB021u},
      {"stars, 4000", skyloom(StarsMap), 4000, 176636, 0xAD3D9296BFB4FF67u},
      {"hard edges, 2000", skyloom(EdgesMap), 2000, 87099, 0xFBD81DFCA2AFDF30u},
      {"hard edges, 30000", skyloom(EdgesMap), 30000, 602181, 0x191DD3758D9B43F7u},
      {"hill with comments", [] { return CommentedPgm(testing::HillMap(641, 37, 5)); }, 3000,
       129181, 0x20D27BF196E91186u},
      {"few levels, 8000", [] { return bench::SkyloomPgm(testing::NoiseMap(640, 480, 2, 9)); },
       8000, 359240, 0x1A6389FF49326041u},
      {"16-bit noise, 5000", [=] { return testing::BinaryPgm(deepNoise()); }, 5000, 234421,
       0x1978F2221A2AC0E8u},
      {"16-bit, two levels", [=] { return testing::PlainPgm(twoLevels()); }, 600, 23463,
       0xA2E82CC51A209428u},
      {"black",
       [] { return bench::SkyloomPgm(MakeMap(640, 480, 255, [](int, int) { return 0; })); }, 1000,
       56, 0x130C1F5266BD4747u},
      {"slope",
       [] {
         return bench::SkyloomPgm(
             MakeMap(640, 480, 255, [](int x, int y) { return (x + 2 * y) / 7; }));
       },
       1000, 39351, 0x155021B9BD511E6Fu},
      {"strip", [] { return testing::PlainPgm(testing::NoiseMap(2, 500, 255, 4)); }, 300, 7189,
       0xC641B4F2AC772854u},
      // Sides that are no multiple of the scan loops' lanes and odd numbers of rows, so that
      // steps run past the ends of rows and of the map.
      {"odd sizes, 6000", [] { return testing::BinaryPgm(testing::NoiseMap(333, 217, 255, 21)); },
       6000, 271223, 0x95414E4A48F8ADD9u},
      {"tall strip, 2500", [] { return testing::BinaryPgm(testing::NoiseMap(17, 601, 255, 22)); },
       2500, 102503, 0x409A7BED372F81B2u},
      {"wide strip, 3000", [] { return testing::BinaryPgm(testing::NoiseMap(601, 19, 255, 23)); },
       3000, 125114, 0x2CCBFCE6C2DC7EA1u},
      {"hill, odd sizes, 4000", [] { return testing::BinaryPgm(testing::HillMap(129, 97, 24)); },
       4000, 170758, 0xD19C8547066D2BB7u},
      {"12-bit noise, odd sizes, 9000",
       [] { return testing::BinaryPgm(testing::NoiseMap(251, 163, 4095, 25)); }, 9000, 415949,
       0x34F3A7085EDA959Du},
      {"colour, plain", [] { return ColourPpm(true); }, 2000, 83966, 0xD74CF0C713B94380u},
      {"colour, binary", [] { return ColourPpm(false); }, 2000, 83966, 0xD74CF0C713B94380u},
  };
  testing::ScratchFolder folder;
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeightMap map;
    ASSERT_TRUE(ParseHeightMap(c.file(), "map", &map).ok());
    Mesher mesher(map);
    mesher.Run(c.target, 0.0);
    mesher.FlipToLowerError(kColorFlipPasses);
    ASSERT_TRUE(WriteObjFile(folder / "mesh.obj", map, mesher.vertices(), mesher.triangles()).ok());
    const std::string bytes = folder.Read("mesh.obj");
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(Checksum(bytes), c.checksum) << std::hex << "0x" << Checksum(bytes);
  }
}

}  // namespace
}  // namespace skyloom
