// OBJ output: text formatted into a buffer with std::to_chars, flushed in large blocks to a
// temporary file that replaces the target only once it is complete.
#include "terra/obj_writer.h"

#include <cerrno>
#include <charconv>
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
// The longest line: "v " or "f " and three numbers of at most 10 digits, blanks and LF.
constexpr std::size_t kLongestLine = 40;

class BlockWriter {
 public:
  explicit BlockWriter(std::FILE* file) : file_(file) {
    buffer_.resize(kBlockBytes + kLongestLine);
  }

  void Line(char marker, std::int64_t first, std::int64_t second, std::int64_t third) {
    char* p = buffer_.data() + used_;
    *p++ = marker;
    for (const std::int64_t field : {first, second, third}) {
      *p++ = ' ';
      p = std::to_chars(p, buffer_.data() + buffer_.size(), field).ptr;
    }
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
    writer.Line('v', p.x, p.y, map.values[static_cast<std::size_t>(index)]);
  }
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
    writer.Line('f', triangles[i] + 1, triangles[i + 1] + 1, triangles[i + 2] + 1);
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
