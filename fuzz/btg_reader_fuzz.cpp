// Fuzz target: the BTG reader either refuses the bytes, leaving the contents as they were, or
// yields a mesh that keeps its stated limits and survives the writer: written again and read back
// it is the same mesh, and a file read without notes is written back byte for byte (a coordinate
// stored as -0.0, which reads as 0, comes back as 0.0).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "btg/btg_reader.h"
#include "btg/btg_writer.h"
#include "fuzz/fuzz_check.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"

namespace {

// `bytes` with every vertex coordinate stored as -0.0 (sign bit alone, the top byte last) turned
// into 0.0. Vertex k's x and y are the float64s at 88 + 40 k and 96 + 40 k.
std::vector<std::uint8_t> WithoutNegativeZeros(std::vector<std::uint8_t> bytes, int vertexCount) {
  const std::uint8_t negativeZero[8] = {0, 0, 0, 0, 0, 0, 0, 0x80};
  for (int k = 0; k < vertexCount; ++k) {
    for (const std::size_t at : {88u + 40u * k, 96u + 40u * k}) {
      if (std::equal(negativeZero, negativeZero + 8, bytes.begin() + at)) bytes[at + 7] = 0;
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyloom;
  const std::vector<std::uint8_t> bytes(data, data + size);
  BtgContents contents;
  const Status status = DecodeBtgFile(bytes, "fuzz.BTG", &contents);
  if (!status.ok()) {
    FUZZ_CHECK(!status.message().empty());
    FUZZ_CHECK(contents.mesh.vertices.empty() && contents.mesh.faces.empty());
    return 0;
  }
  const PlainMesh& mesh = contents.mesh;
  const auto vertexCount = static_cast<std::int32_t>(mesh.vertices.size());
  FUZZ_CHECK(vertexCount <= kMaxVertices);
  FUZZ_CHECK(!mesh.faces.empty() && mesh.faces.size() <= static_cast<std::size_t>(kMaxFaces));
  FUZZ_CHECK(contents.fileSize == size);
  for (const PlainVertex& v : mesh.vertices) {
    FUZZ_CHECK(v.x >= 0 && v.x < 640 && v.y >= 0 && v.y < 480);
    for (const std::int32_t channel : {v.red, v.green, v.blue}) {
      FUZZ_CHECK(channel >= 0 && channel <= 255);
    }
  }
  for (const PlainFace& face : mesh.faces) {
    for (const std::int32_t corner : face.corners) FUZZ_CHECK(corner >= 0 && corner < vertexCount);
  }

  ReplaceMeshTables(mesh);
  const std::vector<std::uint8_t> written = EncodeBtgFile(CopyMeshTables());
  BtgContents again;
  FUZZ_CHECK(DecodeBtgFile(written, "again.BTG", &again).ok());
  FUZZ_CHECK(again.mesh == mesh);
  FUZZ_CHECK(again.notes.empty());
  if (contents.notes.empty()) FUZZ_CHECK(written == WithoutNegativeZeros(bytes, vertexCount));
  return 0;
}
