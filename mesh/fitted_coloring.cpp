// The mesh tables through Best quality's colour fit and culling, as a plain mesh and back.
#include "mesh/fitted_coloring.h"

#include <optional>
#include <utility>
#include <vector>

#include "mesh/color_map.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "quality/best_mesh.h"
#include "quality/grid_mesher.h"
#include "quality/standard_mesh.h"

namespace skyloom {

std::future<StandardPolygons> CountStandardPolygons(RgbImage picture, double vertexTarget) {
  return std::async(std::launch::async,
                    [picture = std::move(picture), count = GridVertexCount(vertexTarget)] {
                      return StandardPolygons{count, StandardMesh(picture, count).faces.size()};
                    });
}

void FitColorsAndCull(const ColorSource& colors, std::future<StandardPolygons>* standard) {
  if (Mesh().vertexCount == 0) return;
  const RgbImage picture = SampleGridPicture(colors);
  PlainMesh mesh = CopyMeshTables();
  const PlainMesh meshed = mesh;
  // The standard pipeline's polygons at this vertex count: counted already, or counted on a second
  // thread while the colours are fitted and the faces' costs measured, which take longer.
  const auto vertexCount = static_cast<std::int64_t>(mesh.vertices.size());
  std::optional<StandardPolygons> known;
  if (standard != nullptr && standard->valid()) known = standard->get();
  std::future<std::size_t> counted;
  if (!known || known->vertexCount != vertexCount) {
    counted = std::async(std::launch::async, [&picture, vertexCount] {
      return StandardMesh(picture, vertexCount).faces.size();
    });
  }
  FitColors(picture, &mesh);
  const std::vector<double> costs = BlackeningCosts(picture, mesh);
  const std::size_t standardFaces = counted.valid() ? counted.get() : known->polygons;
  DropCheapestFaces(costs, BestFaceBudget(picture, meshed, standardFaces), &mesh);
  ReplaceMeshTables(mesh);
}

}  // namespace skyloom
