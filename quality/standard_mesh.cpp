// The standard pipeline in memory: grey map, greedy insertion, plain colouring and culling.
#include "quality/standard_mesh.h"

#include <algorithm>
#include <numeric>

#include "mesh/coloring.h"
#include "quality/grid_mesher.h"
#include "terra/height_map.h"
#include "terra/mesher.h"

namespace skyloom {
namespace {

std::int32_t AboveNoiseFloor(std::uint8_t channel) { return channel < kNoiseFloor ? 0 : channel; }

bool IsBlack(const PlainVertex& v) { return v.red == 0 && v.green == 0 && v.blue == 0; }

}  // namespace

void ColorByPointUnder(const RgbImage& picture, PlainMesh* mesh) {
  for (PlainVertex& v : mesh->vertices) {
    const std::uint8_t* pixel = picture.Pixel(std::clamp(v.x, 0, RgbImage::kWidth - 1),
                                              std::clamp(v.y, 0, RgbImage::kHeight - 1));
    v.red = AboveNoiseFloor(pixel[0]);
    v.green = AboveNoiseFloor(pixel[1]);
    v.blue = AboveNoiseFloor(pixel[2]);
  }
}

void RemoveFaces(const std::vector<bool>& drop, PlainMesh* mesh) {
  std::vector<PlainFace>& faces = mesh->faces;
  // Where each face now in place j stood at first.
  std::vector<std::size_t> origin(faces.size());
  std::iota(origin.begin(), origin.end(), std::size_t{0});
  std::size_t count = faces.size(), j = 0;
  while (j < count) {
    if (drop[origin[j]]) {
      --count;
      faces[j] = faces[count];
      origin[j] = origin[count];
    } else {
      ++j;
    }
  }
  faces.resize(count);
}

void CullBlackFaces(PlainMesh* mesh) {
  std::vector<bool> black(mesh->faces.size());
  for (std::size_t f = 0; f < black.size(); ++f) {
    const std::int32_t* corners = mesh->faces[f].corners;
    black[f] = IsBlack(mesh->vertices[corners[0]]) && IsBlack(mesh->vertices[corners[1]]) &&
               IsBlack(mesh->vertices[corners[2]]);
  }
  RemoveFaces(black, mesh);
}

PlainMesh StandardMeshOf(const RgbImage& picture, const HeightMap& greyMap, const Mesher& mesher) {
  PlainMesh mesh = PlainMeshOf(greyMap, mesher);
  ColorByPointUnder(picture, &mesh);
  CullBlackFaces(&mesh);
  return mesh;
}

PlainMesh StandardMesh(const RgbImage& picture, std::int64_t vertexCount) {
  const HeightMap map = GreyMapOf(picture);
  Mesher mesher(map);
  InsertUpTo(mesher, vertexCount);
  return StandardMeshOf(picture, map, mesher);
}

}  // namespace skyloom
