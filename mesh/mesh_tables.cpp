// Storage and the five writers of the program's mesh tables.
#include "mesh/mesh_tables.h"

namespace skyloom {
namespace {

// Static storage: zero at start, reserved once for the whole run (about 2.2 MB).
MeshTables tables;

}  // namespace

const MeshTables& Mesh() { return tables; }

void ClearMesh() {
  tables.vertexCount = 0;
  tables.faceCount = 0;
}

void AddVertex(std::int32_t x, std::int32_t y) {
  std::int32_t* row = tables.VertexTable[++tables.vertexCount];
  row[kChannelX] = x;
  row[kChannelY] = y;
}

void AddTriangle(std::int32_t a, std::int32_t b, std::int32_t c) {
  std::int32_t* row = tables.FaceTable[++tables.faceCount];
  row[0] = a;
  row[1] = b;
  row[2] = c;
}

void ColorVertex(int k, std::int32_t red, std::int32_t green, std::int32_t blue) {
  std::int32_t* row = tables.VertexTable[k];
  row[kChannelRed] = red;
  row[kChannelGreen] = green;
  row[kChannelBlue] = blue;
  row[kChannel5] = 255;
  row[kChannel6] = 255;
}

void ClearFaceRows(int first, int last) {
  for (int j = first; j <= last; ++j) {
    for (int corner = 0; corner < 3; ++corner) tables.FaceTable[j][corner] = 0;
  }
}

}  // namespace skyloom
