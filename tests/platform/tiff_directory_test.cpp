// The first TIFF directory's strip or tile size, over TIFF files laid out here byte by byte: both
// byte orders, classic and BigTIFF, strips and tiles, values in line and where an offset points,
// and files cut short or holding absurd numbers.
#include "platform/tiff_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {
namespace {

enum class Order { kLittle, kBig };
enum class Kind { kClassic, kBigTiff };

// TIFF types and tags, as the format numbers them.
constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5, kLong8 = 16;
// Tags for image width and length, bits per sample, samples per pixel, rows per strip, and tile
// width and length.
constexpr std::uint16_t kWidth = 256, kLength = 257, kBits = 258, kSamples = 277,
                        kRowsPerStrip = 278, kTileWidth = 322, kTileLength = 323;

// One directory entry; each value is written in the byte size its type implies.
struct Field {
  std::uint16_t tag;
  std::uint16_t type;
  std::vector<std::uint64_t> values;
  // Written as the count instead of values.size() when set.
  std::optional<std::uint64_t> count = std::nullopt;
};

// A TIFF file: its header, the directory at offset 16, then every value too large for its field.
class TiffFile {
 public:
  // little_ picks the II or MM byte order, and big_ picks BigTIFF's 8-byte counts and offsets over
  // the 4 bytes of a classic file.
  TiffFile(Order order, Kind kind)
      : little_(order == Order::kLittle), big_(kind == Kind::kBigTiff) {}

  // A classic header is the byte order mark, 42 and the directory offset 16 in four bytes, padded
  // with eight zeros to reach 16. A BigTIFF header is the mark, 43, the offset size 8, a zero and
  // 16 in eight bytes, which is already 16 bytes long.
  std::string Bytes(const std::vector<Field>& fields) const {
    const int offsetSize = big_ ? 8 : 4;
    std::string file = little_ ? "II" : "MM";
    if (big_) {
      file += Number(43, 2) + Number(8, 2) + Number(0, 2) + Number(16, 8);
    } else {
      file += Number(42, 2) + Number(16, 4) + std::string(8, '\0');
    }
    const std::size_t entrySize = big_ ? 20 : 12;
    // Values that do not fit an entry go after the directory. For kStrips in a classic file that
    // spot is 16 + 2 + 5 * 12 + 4 = 82, where the three 2-byte bits values, 6 bytes in all, are
    // placed.
    std::uint64_t farAt = 16 + (big_ ? 8 : 2) + fields.size() * entrySize + offsetSize;
    std::string far;
    file += Number(fields.size(), big_ ? 8 : 2);
    for (const Field& field : fields) {
      // SHORT takes 2 bytes and LONG 4; every other type, RATIONAL included, is written as 8 bytes
      // a value.
      const int size = field.type == kShort ? 2 : field.type == kLong ? 4 : 8;
      std::string values;
      for (const std::uint64_t value : field.values) values += Number(value, size);
      file += Number(field.tag, 2) + Number(field.type, 2) +
              Number(field.count.value_or(field.values.size()), offsetSize);
      // Values that fit the offset field are written in line, zero padded to its size; otherwise
      // the field holds their position in the far area.
      if (values.size() <= static_cast<std::size_t>(offsetSize)) {
        file += values + std::string(offsetSize - values.size(), '\0');
      } else {
        file += Number(farAt + far.size(), offsetSize);
        far += values;
      }
    }
    // A zero next-directory offset ends the chain, and the far values follow it.
    return file + std::string(offsetSize, '\0') + far;
  }

  // `value` in `size` bytes in the file's byte order.
  std::string Number(std::uint64_t value, int size) const {
    std::string bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
      // Byte i of the value goes to position i in little-endian order and is mirrored in
      // big-endian order, so 42 in two bytes is 2A 00 or 00 2A.
      bytes[little_ ? i : size - 1 - i] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return bytes;
  }

 private:
  bool little_;
  bool big_;
};

// Runs TiffPartBytes over the string. The reader refuses any range reaching past the end, and it
// compares count with the bytes left so that at + count cannot overflow.
std::optional<std::int64_t> PartBytesOf(const std::string& file) {
  return TiffPartBytes([&file](std::uint64_t at, std::size_t count) -> std::optional<std::string> {
    if (at > file.size() || count > file.size() - at) return std::nullopt;
    return file.substr(at, count);
  });
}

// 100 x 50 RGB pixels of 8 bits in strips of 10 rows: 300 bytes a row.
const std::vector<Field> kStrips = {{kWidth, kShort, {100}},
                                    {kLength, kLong, {50}},
                                    {kBits, kShort, {8, 8, 8}},
                                    {kSamples, kShort, {3}},
                                    {kRowsPerStrip, kLong, {10}}};

TEST(TiffDirectory, SizesOneStripOrTileInEveryLayout) {
  // The expected sizes work out as follows. kStrips has 300-byte rows times 10 rows, which is
  // 3000. 100 one-bit pixels round up to 13 bytes a row, times the 50 rows when the strip is
  // taller or absent. 16-bit RGBA is 8 bytes a pixel in a 256 by 128 tile. 8 one-bit pixels make
  // one byte a row over 4 rows. A RATIONAL width reads as nothing, so the size is 0.
  const struct {
    const char* what;
    std::string file;
    std::int64_t bytes;
  } cases[] = {
      {"classic, little endian, strips", TiffFile(Order::kLittle, Kind::kClassic).Bytes(kStrips),
       3000},
      {"classic, big endian, strips", TiffFile(Order::kBig, Kind::kClassic).Bytes(kStrips), 3000},
      {"BigTIFF, little endian, strips", TiffFile(Order::kLittle, Kind::kBigTiff).Bytes(kStrips),
       3000},
      {"BigTIFF, big endian, strips", TiffFile(Order::kBig, Kind::kBigTiff).Bytes(kStrips), 3000},
      {"a strip taller than the picture is the picture",
       TiffFile(Order::kLittle, Kind::kClassic)
           .Bytes({{kWidth, kLong, {100}}, {kLength, kLong, {50}}, {kRowsPerStrip, kLong, {800}}}),
       13 * 50},
      {"no rows per strip: one strip, 1 bit a pixel by default",
       TiffFile(Order::kBig, Kind::kClassic)
           .Bytes({{kWidth, kLong, {100}}, {kLength, kLong, {50}}}),
       13 * 50},
      {"tiles of 16-bit RGBA, the strip tags aside",
       TiffFile(Order::kBig, Kind::kBigTiff)
           .Bytes({{kWidth, kLong8, {100000}},
                   {kLength, kLong8, {100000}},
                   {kBits, kShort, {16, 16, 16, 16}},
                   {kSamples, kShort, {4}},
                   {kTileWidth, kLong, {256}},
                   {kTileLength, kShort, {128}}}),
       256 * 128 * 8},
      {"one tile size alone: strips",
       TiffFile(Order::kLittle, Kind::kClassic)
           .Bytes({{kWidth, kShort, {8}}, {kLength, kShort, {4}}, {kTileWidth, kLong, {256}}}),
       4},
      {"a LONG8 that does not fit a classic field lies where it points",
       TiffFile(Order::kLittle, Kind::kClassic)
           .Bytes({{kWidth, kLong8, {4000}}, {kLength, kLong8, {3}}, {kBits, kShort, {8}}}),
       12000},
      {"a tag given twice counts as the larger (found by the fuzzer: libtiff took 65534 samples)",
       TiffFile(Order::kLittle, Kind::kClassic)
           .Bytes({{kWidth, kLong, {300}},
                   {kLength, kLong, {250}},
                   {kBits, kShort, {8}},
                   {kSamples, kShort, {65534}},
                   {kSamples, kLong, {100}}}),
       std::int64_t{300} * 65534 * 250},
      {"values of other types and other tags count for nothing",
       TiffFile(Order::kLittle, Kind::kClassic)
           .Bytes({{kWidth, kRational, {7, 1}}, {kLength, kLong, {9}}, {262, kShort, {2}}}),
       0},
  };
  for (const auto& tiff : cases) {
    SCOPED_TRACE(tiff.what);
    EXPECT_EQ(PartBytesOf(tiff.file), std::optional<std::int64_t>(tiff.bytes));
  }
}

TEST(TiffDirectory, CutAndForgedFilesGiveNothingOrSkipWhatCannotBeRead) {
  const TiffFile classic(Order::kLittle, Kind::kClassic);
  const std::string whole = classic.Bytes(kStrips);
  std::string pointsAway = classic.Bytes({{kWidth, kLong, {100}}, {kLength, kLong, {50}}});
  // The directory offset at byte 4 now points 1 << 30 bytes in, far past the file.
  pointsAway.replace(4, 4, classic.Number(1 << 30, 4));
  std::string manyEntries = whole;
  // The entry count at byte 16 now claims 65535 entries, more than the file holds.
  manyEntries.replace(16, 2, classic.Number(0xFFFF, 2));
  // The bits' three values lie past the directory, at the end; the file ends before them.
  const std::string farCut = whole.substr(0, whole.size() - 6);
  // Saturated results are the largest int64.
  const std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  // With the bits value cut off, each of the 300 samples in a row is 1 bit, which rounds up to 38
  // bytes a row, or 380 for ten rows. The count 2^63 times 2 bytes overflows, yet it still marks
  // the 10 bytes as stored elsewhere. That leaves a width of 5 one-bit pixels, 1 byte a row over 2
  // rows.
  const struct {
    const char* what;
    std::string file;
    std::optional<std::int64_t> bytes;
  } cases[] = {
      {"no TIFF version", "II" + classic.Number(41, 2) + whole.substr(4), std::nullopt},
      {"a header cut short", whole.substr(0, 12), std::nullopt},
      {"a directory beyond the file", pointsAway, std::nullopt},
      {"a directory cut in its third entry", whole.substr(0, 16 + 2 + 2 * 12 + 5), std::nullopt},
      {"an entry count beyond the file", manyEntries, std::nullopt},
      {"a value beyond the file is skipped: 1 bit a sample", farCut, (100 * 3 + 7) / 8 * 10},
      {"a count that overflows its bytes still means values elsewhere",
       TiffFile(Order::kLittle, Kind::kBigTiff)
           .Bytes(
               {{kWidth, kShort, {5, 0, 0, 0, 0}, std::uint64_t{1} << 63}, {kLength, kShort, {2}}}),
       2},
      {"absurd sizes saturate",
       classic.Bytes({{kWidth, kLong, {0xFFFFFFFF}},
                      {kLength, kLong, {0xFFFFFFFF}},
                      {kBits, kShort, {0xFFFF}},
                      {kSamples, kShort, {0xFFFF}}}),
       kLargest},
      // The tile's bits saturate; in bytes they are an eighth of that.
      {"absurd tiles saturate",
       TiffFile(Order::kBig, Kind::kBigTiff)
           .Bytes({{kTileWidth, kLong8, {~std::uint64_t{0}}}, {kTileLength, kLong8, {2}}}),
       static_cast<std::int64_t>(~std::uint64_t{0} / 8)},
  };
  // Each case compares the whole optional, so a missing result and a size are told apart.
  for (const auto& tiff : cases) {
    SCOPED_TRACE(tiff.what);
    EXPECT_EQ(PartBytesOf(tiff.file), tiff.bytes);
  }
}

}  // namespace
}  // namespace skyloom
