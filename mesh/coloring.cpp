// Colouring the mesh's vertices and dropping its all-black triangles.
#include "mesh/coloring.h"

#include "mesh/grid.h"
#include "mesh/mesh_tables.h"

namespace skyloom {
namespace {

int AboveNoiseFloor(int channel) { return channel < kNoiseFloor ? 0 : channel; }

bool IsBlackVertex(const std::int32_t* row) {
  return row[kChannelRed] == 0 && row[kChannelGreen] == 0 && row[kChannelBlue] == 0;
}

bool IsBlackFace(const MeshTables& mesh, int f) {
  const std::int32_t* corners = mesh.FaceTable[f];
  return IsBlackVertex(mesh.VertexTable[corners[0]]) &&
         IsBlackVertex(mesh.VertexTable[corners[1]]) && IsBlackVertex(mesh.VertexTable[corners[2]]);
}

}  // namespace

void ColorVertices(const ColorSource& colors) {
  const MeshTables& mesh = Mesh();
  for (int v = 1; v <= mesh.vertexCount; ++v) {
    const int x = mesh.VertexTable[v][kChannelX];
    const int y = mesh.VertexTable[v][kChannelY];
    const ColorValue c =
        colors.ColorAt(kPreviewLeft + kTwipsPerGridUnit * x, kPreviewTop + kTwipsPerGridUnit * y);
    ColorVertex(v, AboveNoiseFloor(ColorChannel(c, 0)), AboveNoiseFloor(ColorChannel(c, 1)),
                AboveNoiseFloor(ColorChannel(c, 2)));
  }
}

void CullBlackFaces() {
  const MeshTables& mesh = Mesh();
  // Rows before j hold no black face, and a removal only changes row j and the last row.
  int j = 1;
  while (j <= mesh.faceCount) {
    if (IsBlackFace(mesh, j)) {
      RemoveTriangle(j);
    } else {
      ++j;
    }
  }
}

}  // namespace skyloom
