// Lays out the BTG file from the mesh tables and writes it atomically.
#include "btg/btg_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "btg/btg_records.h"
#include "mesh/mesh_tables.h"

namespace skyloom {
namespace {

// A name beside the target that no other file has.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
  std::random_device random;
  std::filesystem::path candidate;
  do {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    candidate = target;
    candidate += suffix;
  } while (std::filesystem::exists(candidate));
  return candidate;
}

// What the last failed call left in errno, in words.
std::string LastSystemError() { return errno != 0 ? std::strerror(errno) : "the write failed"; }

}  // namespace

std::vector<std::uint8_t> EncodeBtgFile() {
  const MeshTables& mesh = Mesh();
  const std::size_t vertices = static_cast<std::size_t>(mesh.vertexCount);
  const std::size_t polygons = static_cast<std::size_t>(mesh.faceCount);
  const std::size_t polygonEnd =
      kBtgHeaderSize + kBtgHeaderGap + kBtgVertexSize * vertices + kBtgPolygonSize * polygons;
  std::vector<std::uint8_t> bytes(BtgFileSize(vertices, polygons), 0);

  BtgHeader header;
  header.vertexCount = mesh.vertexCount;
  header.polygonCount = mesh.faceCount;
  header.Encode(bytes.data());

  std::uint8_t* out = bytes.data() + kBtgHeaderSize + kBtgHeaderGap;
  for (int k = 1; k <= mesh.vertexCount; ++k, out += kBtgVertexSize) {
    const std::int32_t* row = mesh.VertexTable[k];
    BtgVertex vertex;
    vertex.x = row[kChannelX];
    vertex.y = row[kChannelY];
    vertex.red = row[kChannelRed];
    vertex.green = row[kChannelGreen];
    vertex.blue = row[kChannelBlue];
    vertex.vertexWord28 = row[kChannel5];
    vertex.vertexWord32 = row[kChannel6];
    vertex.Encode(out);
  }
  for (int j = 1; j <= mesh.faceCount; ++j, out += kBtgPolygonSize) {
    const std::int32_t* corners = mesh.FaceTable[j];
    BtgPolygon polygon;
    polygon.corner0 = corners[0] - 1;
    polygon.corner1 = corners[1] - 1;
    polygon.corner2 = corners[2] - 1;
    polygon.Encode(out);
  }
  BtgTrailer().Encode(bytes.data() + polygonEnd - kBtgTrailerOverlap);
  return bytes;
}

Status WriteBtgFile(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = EncodeBtgFile();
  const std::filesystem::path temporary = TemporaryBeside(path);
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return Status::Error(path.string() + ": " + reason);
  };

  errno = 0;
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) return fail(LastSystemError());
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) return fail(LastSystemError());

  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) return fail(error.message());
  return Status::Ok();
}

}  // namespace skyloom
