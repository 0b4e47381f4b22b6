// The mesh tables through the standard colouring and culling or Best quality's, as a plain mesh
// and back.
#include "pipeline/table_coloring.h"

#include <new>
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

// A count runs on a thread of its own, or, where no thread can be started, when it is asked for.
constexpr std::launch kThreadIfAny = std::launch::async | std::launch::deferred;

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
  std::future<StandardCount> counted;
  if (!known || known->vertexCount != vertexCount) {
    counted = std::async(kThreadIfAny, [&picture, vertexCount] {
      return CountOf(StandardMesh(picture, vertexCount));
    });
  }
  ShapeAndFitColors(picture, mesh);
  const std::vector<double> costs = BlackeningCosts(picture, *mesh);
  const StandardCount standardCount = counted.valid() ? counted.get() : known->count;
  DropCheapestFaces(costs, BestFaceBudget(picture, meshed, standardCount), mesh);
}

}  // namespace

std::future<StandardPolygons> CountStandardPolygons(RgbImage picture, double vertexTarget) {
  return std::async(kThreadIfAny,
                    [picture = std::move(picture), count = GridVertexCount(vertexTarget)] {
                      return StandardPolygons{count, CountOf(StandardMesh(picture, count))};
                    });
}

Status ColorAndCullTables(const ColorSource& colors, MeshQuality quality,
                          std::future<StandardPolygons>* standard) {
  PlainMesh mesh = CopyMeshTables();
  // The fit and the counts take memory in proportion to the mesh; running out of it leaves the
  // tables as they were.
  try {
    if (quality == MeshQuality::kBest) {
      // Best fits nothing to a mesh without vertices: the tables stay as they are.
      if (mesh.vertices.empty()) return Status::Ok();
      FitAndCull(colors, standard, &mesh);
    } else {
      ColorVertices(colors, &mesh);
      CullBlackFaces(&mesh);
    }
  } catch (const std::bad_alloc&) {
    return Status::Error("There is not enough memory to colour the mesh.");
  }
  ReplaceMeshTables(mesh);
  return Status::Ok();
}

}  // namespace skyloom
