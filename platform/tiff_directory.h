// The first directory of a TIFF file, read only as far as the memory its reader will ask for: the
// picture loader refuses a file whose one strip or tile would take more than a picture may.
//
// A TIFF file (classic or BigTIFF, either byte order) starts:
//   offset  classic (version 42)          BigTIFF (version 43)
//   0       "II" little / "MM" big endian  the same
//   2       42                             43
//   4       first directory offset (4)     8 (offset size), 0
//   8                                      first directory offset (8)
// A directory is an entry count (2 bytes, BigTIFF 8) and that many entries of
//   tag (2), type (2), count (4, BigTIFF 8), value or offset of the values (4, BigTIFF 8):
// values that fit the last field stand in it, left-aligned; larger ones lie where it points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace skyloom {

// `count` bytes of the file from `offset` on, or nothing when the file does not hold them all.
using ReadBytesAt =
    std::function<std::optional<std::string>(std::uint64_t offset, std::size_t count)>;

// The bytes that libtiff takes for one strip or tile of the first picture, as the first directory
// describes it: (width x bits x samples + 7) / 8 x rows per strip (the picture's length when
// absent or larger), or tile width x tile length x bits x samples / 8 when both tile sizes are
// given; bits and samples default to 1, each taken at most 0xFFFF, and products saturate at the
// largest int64. Only the first value of each tag counts, of type SHORT (3), LONG (4) or LONG8
// (16), and of a tag given more than once the largest, whichever of them libtiff takes; a value
// that cannot be read is skipped. At most the first 4096 entries are read. Nothing
// when the file is no TIFF file, or its header, entry count or entries cannot be read: libtiff then
// says what is wrong.
std::optional<std::int64_t> TiffPartBytes(const ReadBytesAt& readAt);

}  // namespace skyloom
