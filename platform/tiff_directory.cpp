// Reading the first TIFF directory's size tags and working out one strip's or tile's bytes.
#include "platform/tiff_directory.h"

#include <algorithm>
#include <limits>

namespace skyloom {
namespace {

// libtiff's tags for the picture's size and layout.
enum Tag : std::uint64_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kTileWidth = 322,
  kTileLength = 323,
};

// A directory holds at most 65535 entries (BigTIFF more); the size tags come early, and reading
// this many keeps a forged count from asking for much memory.
constexpr std::uint64_t kMaxEntries = 4096;

// The bytes of a value of TIFF type `type` when it is one of the integer types read, else 0.
int TypeSize(std::uint64_t type) {
  switch (type) {
    case 3:  // SHORT
      return 2;
    case 4:  // LONG
      return 4;
    case 16:  // LONG8
      return 8;
    default:
      return 0;
  }
}

// `a` x `b`, or the largest value where that would overflow.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a
             ? std::numeric_limits<std::uint64_t>::max()
             : a * b;
}

}  // namespace

std::optional<std::int64_t> TiffPartBytes(const ReadBytesAt& readAt) {
  const std::optional<std::string> header = readAt(0, 16);
  if (!header) return std::nullopt;
  const bool little = header->starts_with("II");
  // The unsigned number of `size` bytes at `at` in `bytes`, in the file's byte order.
  const auto number = [little](const std::string& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes[at + (little ? size - 1 - i : i)]);
      value = value << 8 | byte;
    }
    return value;
  };
  const std::uint64_t version = number(*header, 2, 2);
  if (version != 42 && version != 43) return std::nullopt;
  const bool big = version == 43;  // BigTIFF: 8-byte offsets and counts
  const int offsetSize = big ? 8 : 4;
  const int countSize = big ? 8 : 2;
  const int entrySize = big ? 20 : 12;
  const std::uint64_t directory = number(*header, big ? 8 : 4, offsetSize);
  const std::optional<std::string> countBytes = readAt(directory, countSize);
  if (!countBytes) return std::nullopt;
  const std::uint64_t entries = std::min(number(*countBytes, 0, countSize), kMaxEntries);
  const std::optional<std::string> table = readAt(directory + countSize, entries * entrySize);
  if (!table) return std::nullopt;

  // The first value of each tag that matters, in line or where it points; the largest of a tag
  // given more than once.
  std::uint64_t width = 0, length = 0, bits = 1, samples = 1, rowsPerStrip = 0;
  std::uint64_t tileWidth = 0, tileLength = 0;
  for (std::uint64_t e = 0; e < entries; ++e) {
    const std::size_t at = e * entrySize;
    const std::uint64_t count = number(*table, at + 4, offsetSize);
    const int size = TypeSize(number(*table, at + 2, 2));
    if (size == 0 || count == 0) continue;
    const std::size_t field = at + 4 + offsetSize;
    std::uint64_t value = 0;
    if (count <= static_cast<std::uint64_t>(offsetSize / size)) {
      value = number(*table, field, size);
    } else if (const std::optional<std::string> far =
                   readAt(number(*table, field, offsetSize), size)) {
      value = number(*far, 0, size);
    } else {
      continue;
    }
    switch (number(*table, at, 2)) {
      case kImageWidth:
        width = std::max(width, value);
        break;
      case kImageLength:
        length = std::max(length, value);
        break;
      case kBitsPerSample:
        bits = std::max(bits, value);
        break;
      case kSamplesPerPixel:
        samples = std::max(samples, value);
        break;
      case kRowsPerStrip:
        rowsPerStrip = std::max(rowsPerStrip, value);
        break;
      case kTileWidth:
        tileWidth = std::max(tileWidth, value);
        break;
      case kTileLength:
        tileLength = std::max(tileLength, value);
        break;
      default:
        break;
    }
  }

  // Each factor below 2^32 at most, so no product of two overflows; the rest saturate.
  const std::uint64_t bitsPerPixel =
      Times(std::min<std::uint64_t>(bits, 0xFFFF), std::min<std::uint64_t>(samples, 0xFFFF));
  std::uint64_t part = 0;
  if (tileWidth != 0 && tileLength != 0) {
    part = Times(Times(tileWidth, tileLength), bitsPerPixel) / 8;
  } else {
    const std::uint64_t rows = rowsPerStrip == 0 ? length : std::min(rowsPerStrip, length);
    part = Times((Times(width, bitsPerPixel) + 7) / 8, rows);
  }
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(part, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace skyloom
