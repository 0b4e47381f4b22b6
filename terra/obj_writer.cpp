// OBJ output: text formatted into a buffer, eight digits at a time, flushed in large blocks to a
// temporary file that replaces the target only once it is complete.
#include "terra/obj_writer.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace skyloom {
namespace {

// Flushed to the file whenever this full, so memory stays small for any mesh; large enough that
// the writes cost little beside the formatting.
constexpr std::size_t kBlockBytes = 1 << 16;
// The longest line: "v " or "f " and three numbers of at most 8 digits, blanks and LF; and the
// last number is stored as 8 bytes, of which only its digits stay.
constexpr std::size_t kLongestLine = 40;

// Every number in the file (a column, a row, a height, a vertex number) stays below this: the
// numbers are formatted 8 digits at a time.
constexpr std::uint32_t kNumberLimit = 100'000'000;
static_assert(kMaxMapPoints < kNumberLimit && kMaxMapSide < kNumberLimit &&
              kMaxHeight < kNumberLimit);

// Writes n (below kNumberLimit) in decimal at p, without leading zeros, and returns the end of its
// digits. Stores 8 bytes: all eight digits are formed at once in the lanes of one 64-bit word,
// then written from the first that is not a leading zero.
char* AppendNumber(char* p, std::uint32_t n) {
  // Two groups of four digits in 32-bit lanes, high group first (the lower address, as the word
  // is stored little-endian); then each group as two pairs in 16-bit lanes; then each pair as two
  // digits in bytes. x / 100 is (x * 5243) >> 19 for x below 43699, and x / 10 is (x * 103) >> 10
  // for x below 179; the masks drop what a lane's product shifted into its neighbour.
  const std::uint64_t groups = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t hundreds = ((groups * 5243) >> 19) & 0x0000007F0000007F;
  const std::uint64_t pairs = hundreds | ((groups - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
  // Leading zeros are the zero bytes at the low end; 0 itself keeps one digit.
  const int leading = n == 0 ? 7 : std::countr_zero(digits) / 8;
  std::uint64_t text = (digits + 0x3030303030303030) >> (8 * leading);
  if constexpr (std::endian::native == std::endian::big) text = __builtin_bswap64(text);
  std::memcpy(p, &text, sizeof text);
  return p + (8 - leading);
}

class BlockWriter {
 public:
  explicit BlockWriter(std::FILE* file) : file_(file) {
    buffer_.resize(kBlockBytes + kLongestLine);
  }

  void Line(char marker, std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    char* p = buffer_.data() + used_;
    p[0] = marker;
    p[1] = ' ';
    p = AppendNumber(p + 2, first);
    *p++ = ' ';
    p = AppendNumber(p, second);
    *p++ = ' ';
    p = AppendNumber(p, third);
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buffer_.data());
    if (used_ >= kBlockBytes) Flush();
  }

  void Flush() {
    if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) failed_ = true;
    used_ = 0;
  }

  bool failed() const { return failed_; }

 private:
  std::FILE* file_;
  std::string buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

// Creates a new file beside `path` that no one else has opened: its name ends in a random suffix
// and it is opened exclusively, so an existing file or link of that name is never written through.
std::FILE* CreateTemporary(const std::filesystem::path& path, std::filesystem::path* temporary) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = path;
    *temporary += ".tmp" + std::to_string(random() % 1000000000u);
    if (std::FILE* file = std::fopen(temporary->string().c_str(), "wbx")) return file;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

Status WriteObjFile(const std::filesystem::path& path, const HeightMap& map,
                    const std::vector<std::int32_t>& vertices,
                    const std::vector<std::int32_t>& triangles) {
  const std::string name = path.string();
  std::filesystem::path temporary;
  std::FILE* file = CreateTemporary(path, &temporary);
  if (file == nullptr) return Status::Error(name + ": cannot create: " + std::strerror(errno));

  // Vertex lines, then face lines.
  BlockWriter writer(file);
  for (const std::int32_t index : vertices) {
    const GridPoint p = map.PointOf(index);
    writer.Line('v', static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y),
                map.values[static_cast<std::size_t>(index)]);
  }
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
    writer.Line('f', static_cast<std::uint32_t>(triangles[i]) + 1,
                static_cast<std::uint32_t>(triangles[i + 1]) + 1,
                static_cast<std::uint32_t>(triangles[i + 2]) + 1);
  writer.Flush();

  // Close, then put the complete file in place of the target.
  const bool wrote = !writer.failed() && std::ferror(file) == 0;
  int reason = wrote ? 0 : errno;
  const bool closed = std::fclose(file) == 0;
  if (!closed && reason == 0) reason = errno;
  std::error_code renameError;
  if (wrote && closed) std::filesystem::rename(temporary, path, renameError);
  if (!wrote || !closed || renameError) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    const std::string why = renameError   ? renameError.message()
                            : reason != 0 ? std::string(std::strerror(reason))
                                          : std::string("write failed");
    return Status::Error(name + ": cannot write: " + why);
  }
  return Status::Ok();
}

}  // namespace skyloom
