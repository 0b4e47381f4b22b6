// The mesh tables handed to the colour fit and its colours written back.
#include "mesh/fitted_coloring.h"

#include <algorithm>

#include "mesh/color_map.h"
#include "mesh/grid.h"
#include "mesh/mesh_tables.h"
#include "quality/color_fit.h"

namespace skyloom {

void FitColorVertices(const ColorSource& colors) {
  const MeshTables& mesh = Mesh();
  if (mesh.vertexCount == 0) return;
  std::vector<FitVertex> vertices;
  vertices.reserve(static_cast<std::size_t>(mesh.vertexCount));
  // A vertex off the grid (only a hand-made temp.obj has one) is fitted at the nearest edge
  // point, where the preview's colour is read for it too.
  for (int v = 1; v <= mesh.vertexCount; ++v)
    vertices.push_back({std::clamp(mesh.VertexTable[v][kChannelX], 0, kGridWidth - 1),
                        std::clamp(mesh.VertexTable[v][kChannelY], 0, kGridHeight - 1)});
  std::vector<FitTriangle> triangles;
  triangles.reserve(static_cast<std::size_t>(mesh.faceCount));
  for (int f = 1; f <= mesh.faceCount; ++f) {
    const std::int32_t* corners = mesh.FaceTable[f];
    triangles.push_back({corners[0] - 1, corners[1] - 1, corners[2] - 1});
  }
  const std::vector<FitColor> fitted =
      FitVertexColors(SampleGridPicture(colors), vertices, triangles);
  for (int v = 1; v <= mesh.vertexCount; ++v) {
    const FitColor& c = fitted[static_cast<std::size_t>(v - 1)];
    ColorVertex(v, c[0], c[1], c[2]);
  }
}

}  // namespace skyloom
