// The grid picture as terra's maps, insertion that can be stopped, and the mesh as a plain mesh.
#include "quality/grid_mesher.h"

#include "terra/vertex_count.h"

namespace skyloom {
namespace {

// Insertions between two asks whether to stop: a few milliseconds of work at most, and the ask
// costs nothing beside them.
constexpr int kCancelInterval = 256;

HeightMap GridMap(std::int32_t channels) {
  HeightMap map;
  map.width = RgbImage::kWidth;
  map.height = RgbImage::kHeight;
  map.maxValue = 255;
  map.channels = channels;
  map.values.resize(static_cast<std::size_t>(map.pointCount()));
  return map;
}

}  // namespace

HeightMap GreyMapOf(const RgbImage& picture) {
  HeightMap map = GridMap(1);
  for (std::size_t i = 0; i < map.values.size(); ++i) {
    const std::uint8_t* pixel = &picture.rgb[3 * i];
    map.values[i] = static_cast<std::uint16_t>(GreyLevel(pixel[0], pixel[1], pixel[2]));
  }
  return map;
}

HeightMap ColorMapOf(const RgbImage& picture) {
  HeightMap map = GreyMapOf(picture);
  map.channels = 3;
  map.colors.assign(picture.rgb.begin(), picture.rgb.end());
  return map;
}

std::int64_t GridVertexCount(double vertexTarget) {
  return VertexTarget(vertexTarget, std::int64_t{RgbImage::kWidth} * RgbImage::kHeight);
}

bool InsertUpTo(Mesher& mesher, std::int64_t vertexCount, const CancelCheck& cancelled) {
  // Once every point is a vertex the mesh is exact and InsertNext refuses.
  for (int since = 0; static_cast<std::int64_t>(mesher.vertices().size()) < vertexCount; ++since) {
    if (since == kCancelInterval) {
      if (cancelled && cancelled()) return false;
      since = 0;
    }
    if (!mesher.InsertNext(0)) break;
  }
  return true;
}

PlainMesh PlainMeshOf(const HeightMap& map, const Mesher& mesher) {
  PlainMesh mesh;
  mesh.vertices.reserve(mesher.vertices().size());
  for (const std::int32_t index : mesher.vertices()) {
    const GridPoint point = map.PointOf(index);
    mesh.vertices.push_back({point.x, point.y});
  }
  const std::vector<std::int32_t>& corners = mesher.triangles();
  mesh.faces.reserve(corners.size() / 3);
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3)
    mesh.faces.push_back({{corners[t], corners[t + 1], corners[t + 2]}});
  return mesh;
}

}  // namespace skyloom
