// Copies between the program-wide mesh tables and a plain mesh.
#include "mesh/plain_mesh.h"

#include "mesh/mesh_tables.h"

namespace skyloom {

PlainMesh CopyMeshTables() {
  const MeshTables& tables = Mesh();
  PlainMesh mesh;
  mesh.vertices.reserve(static_cast<std::size_t>(tables.vertexCount));
  // Row 0 is skipped because the tables are 1-based, and k runs up to vertexCount itself, so three
  // vertices read rows 1, 2 and 3.
  for (int k = 1; k <= tables.vertexCount; ++k) {
    const std::int32_t* row = tables.VertexTable[k];
    mesh.vertices.push_back(
        {row[kChannelX], row[kChannelY], row[kChannelRed], row[kChannelGreen], row[kChannelBlue]});
  }
  mesh.faces.reserve(static_cast<std::size_t>(tables.faceCount));
  for (int j = 1; j <= tables.faceCount; ++j) {
    const std::int32_t* corners = tables.FaceTable[j];
    // Subtracting 1 turns table corners into 0-based vertex numbers: corners 1, 2, 3 become 0, 1,
    // 2.
    mesh.faces.push_back({{corners[0] - 1, corners[1] - 1, corners[2] - 1}});
  }
  return mesh;
}

void ReplaceMeshTables(const PlainMesh& mesh) {
  // The count is read before ClearMesh, so the rows the previous mesh used are still known at the
  // end.
  const int oldFaceCount = Mesh().faceCount;
  ClearMesh();
  for (const PlainVertex& vertex : mesh.vertices) {
    AddVertex(vertex.x, vertex.y);
    ColorVertex(Mesh().vertexCount, vertex.red, vertex.green, vertex.blue);
  }
  for (const PlainFace& face : mesh.faces) {
    AddTriangle(face.corners[0] + 1, face.corners[1] + 1, face.corners[2] + 1);
  }
  // With 10 old faces and 7 new ones, rows 8 to 10 are cleared.
  ClearFaceRows(Mesh().faceCount + 1, oldFaceCount);
}

}  // namespace skyloom
