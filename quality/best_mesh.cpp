// Best quality's budget of faces, the shaping and colour fit, and the culling down to the budget.
#include "quality/best_mesh.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "mesh/coloring.h"
#include "quality/color_fit.h"
#include "quality/standard_mesh.h"
#include "quality/vertex_relocation.h"
#include "render/mesh_render.h"

namespace skyloom {

std::size_t BestFaceBudget(const RgbImage& picture, const PlainMesh& mesh, StandardCount standard) {
  PlainMesh plain = mesh;
  ColorVertices(RgbImageColors(picture), &plain);
  CullBlackFaces(&plain);
  // When the standard mesh stopped with fewer vertices than `mesh` has, its face count bounds
  // nothing, so only the plain culling's count applies; otherwise the smaller of the two counts
  // wins.
  if (standard.vertices < mesh.vertices.size()) return plain.faces.size();
  return std::min(plain.faces.size(), standard.faces);
}

std::vector<double> BlackeningCosts(const RgbImage& picture, const PlainMesh& mesh) {
  RgbImage render;
  std::vector<std::int32_t> owners;
  RenderMesh(mesh.vertices, mesh.faces, &render, &owners);
  std::vector<double> costs(mesh.faces.size(), 0.0);
  for (std::size_t p = 0; p < owners.size(); ++p) {
    // A negative owner marks a pixel that no face painted; it costs nothing to any face.
    if (owners[p] < 0) continue;
    double cost = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const double value = picture.rgb[3 * p + channel];
      const double difference = render.rgb[3 * p + channel] - value;
      // Error with the face blacked minus error as rendered. For example, a value of 100 rendered
      // as 90 gives 10000 - 100 = 9900, while 100 rendered as 250 gives 10000 - 22500 = -12500.
      cost += value * value - difference * difference;
    }
    costs[static_cast<std::size_t>(owners[p])] += cost;
  }
  return costs;
}

void ShapeAndFitColors(const RgbImage& picture, PlainMesh* mesh) {
  RelocateVertices(picture, mesh);
  FitVertexColors(picture, mesh);
  CullBlackFaces(mesh);
}

void DropCheapestFaces(const std::vector<double>& costs, std::size_t faceBudget, PlainMesh* mesh) {
  const auto worseThanBlack = static_cast<std::size_t>(
      std::count_if(costs.begin(), costs.end(), [](double c) { return c < 0; }));
  const std::size_t excess = mesh->faces.size() > faceBudget ? mesh->faces.size() - faceBudget : 0;
  // Negative costs sort lowest, so dropping the `dropped` cheapest faces takes in every negative
  // one. With 3 negatives and 10 over budget, 10 go.
  const std::size_t dropped = std::max(worseThanBlack, excess);
  if (dropped == 0) return;
  std::vector<std::size_t> order(costs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Breaking ties by index makes the order strict, so the chosen set does not depend on how
  // nth_element arranges equal costs.
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(dropped - 1),
                   order.end(), [&](std::size_t a, std::size_t b) {
                     return costs[a] != costs[b] ? costs[a] < costs[b] : a < b;
                   });
  std::vector<bool> drop(costs.size(), false);
  for (std::size_t k = 0; k < dropped; ++k) drop[order[k]] = true;
  RemoveFaces(drop, mesh);
}

void ShapeFitAndCull(const RgbImage& picture, std::size_t faceBudget, PlainMesh* mesh) {
  ShapeAndFitColors(picture, mesh);
  // The costs are taken after shaping, so they match the fitted colours and the faces left after
  // culling, one per face.
  DropCheapestFaces(BlackeningCosts(picture, *mesh), faceBudget, mesh);
}

}  // namespace skyloom
