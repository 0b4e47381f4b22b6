// Lays out the BTG file of a mesh and writes it atomically.
#include "btg/btg_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "btg/btg_records.h"

namespace skyloom {
namespace {

namespace fs = std::filesystem;

// Linux gives up after as many links in a row (ELOOP); so does the save.
constexpr int kMaxLinkHops = 40;
// Temporary names tried, one after the other, before giving up: each is taken only by another
// save running into the same folder at the same moment, or left behind by one that was killed.
constexpr int kTemporaryNameTries = 100;
// Channels 5 and 6 of every coloured vertex, which vertex words 28 and 32 carry.
constexpr std::int32_t kColoredChannel = 255;

// What the last failed call left in errno, in words.
std::string LastSystemError() { return errno != 0 ? std::strerror(errno) : "the write failed"; }

// The file that saving to `path` replaces: the end of its chain of symbolic links (a link that
// points nowhere yet names the file to create), so that the links stay and point at the new
// file.
fs::path FileBehindLinks(fs::path path, std::error_code& error) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
      error.clear();  // a name that does not exist yet is the file to create
      return path;
    }
    const fs::path next = fs::read_symlink(path, error);
    if (error) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return path;
}

// A file that exists but may not be written (read-only, or someone else's) is refused rather
// than replaced behind the user's back; opening it for update, which does not truncate it, tells.
bool MayChange(const fs::path& file) {
  std::FILE* probe = std::fopen(file.c_str(), "r+b");
  if (probe == nullptr) return false;
  std::fclose(probe);
  return true;
}

// A new file beside `file` under a short name of its own (the user's name plus a suffix could
// exceed what the file system allows), created exclusively: an existing file of that name, or a
// link planted there, is never opened; the next name is tried instead.
std::FILE* CreateTemporaryBeside(const fs::path& file, fs::path* temporary) {
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    *temporary = file.parent_path() / (".skyloom-save-" + std::to_string(attempt) + ".tmp");
    errno = 0;
    if (std::FILE* out = std::fopen(temporary->c_str(), "wbx")) return out;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

std::vector<std::uint8_t> EncodeBtgFile(const PlainMesh& mesh) {
  const std::size_t vertices = mesh.vertices.size();
  const std::size_t polygons = mesh.faces.size();
  const std::size_t polygonEnd =
      kBtgHeaderSize + kBtgHeaderGap + kBtgVertexSize * vertices + kBtgPolygonSize * polygons;
  std::vector<std::uint8_t> bytes(BtgFileSize(vertices, polygons), 0);

  BtgHeader header;
  header.vertexCount = static_cast<std::int32_t>(vertices);
  header.polygonCount = static_cast<std::int32_t>(polygons);
  header.Encode(bytes.data());

  std::uint8_t* out = bytes.data() + kBtgHeaderSize + kBtgHeaderGap;
  for (const PlainVertex& plain : mesh.vertices) {
    BtgVertex vertex;
    vertex.x = plain.x;
    vertex.y = plain.y;
    vertex.red = plain.red;
    vertex.green = plain.green;
    vertex.blue = plain.blue;
    vertex.vertexWord28 = kColoredChannel;
    vertex.vertexWord32 = kColoredChannel;
    vertex.Encode(out);
    out += kBtgVertexSize;
  }
  for (const PlainFace& face : mesh.faces) {
    BtgPolygon polygon;
    polygon.corner0 = face.corners[0];
    polygon.corner1 = face.corners[1];
    polygon.corner2 = face.corners[2];
    polygon.Encode(out);
    out += kBtgPolygonSize;
  }
  BtgTrailer().Encode(bytes.data() + polygonEnd - kBtgTrailerOverlap);
  return bytes;
}

Status WriteBtgFile(const std::filesystem::path& path, const PlainMesh& mesh) {
  const std::vector<std::uint8_t> bytes = EncodeBtgFile(mesh);
  auto failed = [&](const std::string& reason) {
    return Status::Error(path.string() + ": " + reason);
  };

  std::error_code error;
  const fs::path file = FileBehindLinks(path, error);
  if (error) return failed(error.message());
  const fs::file_status existing = fs::status(file, error);
  const bool replacing = fs::exists(existing);
  errno = 0;
  if (replacing && !MayChange(file)) return failed(LastSystemError());

  fs::path temporary;
  std::FILE* out = CreateTemporaryBeside(file, &temporary);
  if (out == nullptr) return failed(LastSystemError());
  auto discard = [&](const std::string& reason) {
    fs::remove(temporary, error);
    return failed(reason);
  };

  // Every byte reaches the file, and the close (which writes what the library still holds)
  // succeeds; a full disk or a file-size limit stops either part-way.
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const std::string writeError = LastSystemError();
  errno = 0;
  const bool closed = std::fclose(out) == 0;
  if (!written) return discard(writeError);
  if (!closed) return discard(LastSystemError());

  if (replacing) {
    fs::permissions(temporary, existing.permissions(), error);
    if (error) return discard(error.message());
  }
  fs::rename(temporary, file, error);
  if (error) return discard(error.message());
  return Status::Ok();
}

}  // namespace skyloom
