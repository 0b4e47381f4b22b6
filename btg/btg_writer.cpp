// Lays out the BTG file of a mesh and saves it as an output file.
#include "btg/btg_writer.h"

#include <string_view>

#include "btg/btg_records.h"
#include "mesh/output_files.h"

namespace skyloom {
namespace {

// Channels 5 and 6 of every coloured vertex, which vertex words 28 and 32 carry.
constexpr std::int32_t kColoredChannel = 255;

}  // namespace

// polygonEnd is where the polygon block ends, and the trailer starts 4 bytes before it. With 3
// vertices and 1 polygon: polygonEnd = 64 + 24 + 120 + 16 = 224, the trailer starts at 220, and
// the file is 220 + 56 = 276 bytes, which is 140 + 40·3 + 16·1.
std::vector<std::uint8_t> EncodeBtgFile(const PlainMesh& mesh) {
  const std::size_t vertices = mesh.vertices.size();
  const std::size_t polygons = mesh.faces.size();
  const std::size_t polygonEnd =
      kBtgHeaderSize + kBtgHeaderGap + kBtgVertexSize * vertices + kBtgPolygonSize * polygons;
  // The buffer is zero-filled, so the 24-byte gap after the header is zero without being written.
  std::vector<std::uint8_t> bytes(BtgFileSize(vertices, polygons), 0);

  BtgHeader header;
  header.vertexCount = static_cast<std::int32_t>(vertices);
  header.polygonCount = static_cast<std::int32_t>(polygons);
  header.Encode(bytes.data());

  // out moves through the vertex records and then the polygon records with no gaps, ending at
  // polygonEnd.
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
  // The trailer is encoded last because its first 4 bytes overlay the last polygon's zero word.
  // Its memset leaves that word zero.
  BtgTrailer().Encode(bytes.data() + polygonEnd - kBtgTrailerOverlap);
  return bytes;
}

// The whole file is built in memory first. Save then receives a view of that vector, which stays
// alive until Save returns.
Status WriteBtgFile(const std::filesystem::path& path, const PlainMesh& mesh, OutputFiles& files) {
  const std::vector<std::uint8_t> bytes = EncodeBtgFile(mesh);
  return files.Save(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace skyloom
