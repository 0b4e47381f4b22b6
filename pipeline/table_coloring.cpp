// The mesh tables through the standard colouring and culling or Best quality's, as a plain mesh
// and back.
#include "pipeline/table_coloring.h"

#include <optional>
#include <utility>
#include <vector>

#include "mesh/color_map.h"
#include "mesh/coloring.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "quality/best_mesh.h"
#include "quality/grid_mesher.h"
#include "quality/standard_mesh.h"

namespace skyloom {
namespace {

// Best quality's colouring and culling of `mesh` against the grid picture shown by `colors`.
void FitAndCull(const ColorSource& colors, std::future<StandardPolygons>* standard,
                PlainMesh* mesh) {
  const RgbImage picture = SampleGridPicture(colors);
  const PlainMesh meshed = *mesh;
  // The standard pipeline's polygons at this vertex count: counted already, or counted on a second
  // thread while the colours are fitted and the faces' costs measured, which take longer.
  const auto vertexCount = static_cast<std::int64_t>(mesh->vertices.size());
  std::optional<StandardPolygons> known;
  if (standard != nullptr && standard->valid()) known = standard->get();
  std::future<std::size_t> counted;
  if (!known || known->vertexCount != vertexCount) {
    counted = std::async(std::launch::async, [&picture, vertexCount] {
      return StandardMesh(picture, vertexCount).faces.size();
    });
  }
  FitColors(picture, mesh);
  const std::vector<double> costs = BlackeningCosts(picture, *mesh);
  const std::size_t standardFaces = counted.valid() ? counted.get() : known->polygons;
  DropCheapestFaces(costs, BestFaceBudget(picture, meshed, standardFaces), mesh);
}

}  // namespace

std::future<StandardPolygons> CountStandardPolygons(RgbImage picture, double vertexTarget) {
  return std::async(std::launch::async,
                    [picture = std::move(picture), count = GridVertexCount(vertexTarget)] {
                      return StandardPolygons{count, StandardMesh(picture, count).faces.size()};
                    });
}

void ColorAndCullTables(const ColorSource& colors, MeshQuality quality,
                        std::future<StandardPolygons>* standard) {
  PlainMesh mesh = CopyMeshTables();
  if (quality == MeshQuality::kBest) {
    // Best fits nothing to a mesh without vertices: the tables stay as they are.
    if (mesh.vertices.empty()) return;
    FitAndCull(colors, standard, &mesh);
  } else {
    ColorVertices(colors, &mesh);
    CullBlackFaces(&mesh);
  }
  ReplaceMeshTables(mesh);
}

}  // namespace skyloom
