// The mesh tables through Best quality's colour fit and culling, as a plain mesh and back.
#include "mesh/fitted_coloring.h"

#include "mesh/color_map.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "quality/best_mesh.h"
#include "quality/standard_mesh.h"

namespace skyloom {

void FitColorsAndCull(const ColorSource& colors) {
  if (Mesh().vertexCount == 0) return;
  const RgbImage picture = SampleGridPicture(colors);
  PlainMesh mesh = CopyMeshTables();
  const std::size_t standardFaces =
      StandardMesh(picture, static_cast<std::int64_t>(mesh.vertices.size())).faces.size();
  FitColorsAndCull(picture, BestFaceBudget(picture, mesh, standardFaces), &mesh);
  ReplaceMeshTables(mesh);
}

}  // namespace skyloom
