// Best quality's budget of faces, the colour fit and the culling down to the budget.
#include "quality/best_mesh.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "quality/color_fit.h"
#include "quality/standard_mesh.h"
#include "render/mesh_render.h"

namespace skyloom {
namespace {

// Per pixel, the face the renderer paints it with, or -1 for none: the render of a copy of the
// mesh in which every face has three corners of its own, all in a colour that numbers the face
// (a blend of one colour is that colour exactly).
std::vector<std::int32_t> FaceOwners(const PlainMesh& mesh) {
  PlainMesh numbered;
  numbered.vertices.reserve(3 * mesh.faces.size());
  numbered.faces.reserve(mesh.faces.size());
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    const auto number = static_cast<std::int32_t>(f + 1);  // 0 is left for black
    PlainFace own;
    for (int k = 0; k < 3; ++k) {
      const PlainVertex& v = mesh.vertices[mesh.faces[f].corners[k]];
      own.corners[k] = static_cast<std::int32_t>(numbered.vertices.size());
      numbered.vertices.push_back({v.x, v.y, number & 0xFF, (number >> 8) & 0xFF, number >> 16});
    }
    numbered.faces.push_back(own);
  }
  RgbImage render;
  RenderMesh(numbered, &render);
  std::vector<std::int32_t> owners(std::size_t{RgbImage::kWidth} * RgbImage::kHeight);
  for (std::size_t p = 0; p < owners.size(); ++p) {
    const std::uint8_t* pixel = &render.rgb[3 * p];
    owners[p] = (pixel[0] | pixel[1] << 8 | pixel[2] << 16) - 1;
  }
  return owners;
}

// Per face, what dropping it adds to the squared error of the render against the picture: its
// pixels then render black.
std::vector<double> BlackeningCosts(const RgbImage& picture, const PlainMesh& mesh) {
  RgbImage render;
  RenderMesh(mesh, &render);
  const std::vector<std::int32_t> owners = FaceOwners(mesh);
  std::vector<double> costs(mesh.faces.size(), 0.0);
  for (std::size_t p = 0; p < owners.size(); ++p) {
    if (owners[p] < 0) continue;
    double cost = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const double value = picture.rgb[3 * p + channel];
      const double difference = render.rgb[3 * p + channel] - value;
      cost += value * value - difference * difference;
    }
    costs[static_cast<std::size_t>(owners[p])] += cost;
  }
  return costs;
}

}  // namespace

std::size_t BestFaceBudget(const RgbImage& picture, const PlainMesh& mesh,
                           std::size_t standardFaces) {
  PlainMesh plain = mesh;
  ColorByPointUnder(picture, &plain);
  CullBlackFaces(&plain);
  return std::min(plain.faces.size(), standardFaces);
}

void FitColorsAndCull(const RgbImage& picture, std::size_t faceBudget, PlainMesh* mesh) {
  FitVertexColors(picture, mesh);
  CullBlackFaces(mesh);

  // The faces whose render lies further from the picture than black does, and more of the
  // cheapest while over the budget: the lowest costs, of equal ones the first.
  const std::vector<double> costs = BlackeningCosts(picture, *mesh);
  const auto worseThanBlack = static_cast<std::size_t>(
      std::count_if(costs.begin(), costs.end(), [](double c) { return c < 0; }));
  const std::size_t excess = mesh->faces.size() > faceBudget ? mesh->faces.size() - faceBudget : 0;
  const std::size_t dropped = std::max(worseThanBlack, excess);
  if (dropped == 0) return;
  std::vector<std::size_t> order(costs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(dropped - 1),
                   order.end(), [&](std::size_t a, std::size_t b) {
                     return costs[a] != costs[b] ? costs[a] < costs[b] : a < b;
                   });
  std::vector<bool> drop(costs.size(), false);
  for (std::size_t k = 0; k < dropped; ++k) drop[order[k]] = true;
  RemoveFaces(drop, mesh);
}

}  // namespace skyloom
