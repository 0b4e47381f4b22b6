// The standard pipeline in memory: grey map, greedy insertion, plain colouring and culling.
#include "quality/standard_mesh.h"

#include "mesh/coloring.h"
#include "quality/grid_mesher.h"
#include "terra/height_map.h"
#include "terra/mesher.h"

namespace skyloom {

PlainMesh StandardMeshOf(const RgbImage& picture, const HeightMap& greyMap, const Mesher& mesher) {
  PlainMesh mesh = PlainMeshOf(greyMap, mesher);
  ColorVertices(RgbImageColors(picture), &mesh);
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
