// The mesh tables handed to the colour fit and its colours written back.
#include "mesh/fitted_coloring.h"

#include "mesh/color_map.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "quality/color_fit.h"

namespace skyloom {

void FitColorVertices(const ColorSource& colors) {
  if (Mesh().vertexCount == 0) return;
  PlainMesh mesh = CopyMeshTables();
  FitVertexColors(SampleGridPicture(colors), &mesh);
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
    const PlainVertex& fitted = mesh.vertices[v];
    ColorVertex(static_cast<int>(v + 1), fitted.red, fitted.green, fitted.blue);
  }
}

}  // namespace skyloom
