// The mesh tables handed to the colour fit, its colours written back, and the culling.
#include "mesh/fitted_coloring.h"

#include <algorithm>

#include "mesh/color_map.h"
#include "mesh/coloring.h"
#include "mesh/grid.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "quality/color_fit.h"

namespace skyloom {
namespace {

// Whether the plain colouring would give the vertex a colour: some channel of the point under it
// (the nearest grid point for one off the grid) at the noise floor or above.
bool LitUnderPoint(const RgbImage& picture, const PlainVertex& v) {
  const std::uint8_t* pixel =
      picture.Pixel(std::clamp(v.x, 0, kGridWidth - 1), std::clamp(v.y, 0, kGridHeight - 1));
  return std::max({pixel[0], pixel[1], pixel[2]}) >= kNoiseFloor;
}

// Faces of the mesh that the plain colouring and culling would keep.
int PlainFaceCount(const RgbImage& picture, const PlainMesh& mesh) {
  int kept = 0;
  for (const PlainFace& face : mesh.faces) {
    bool lit = false;
    for (const std::int32_t corner : face.corners)
      lit = lit || LitUnderPoint(picture, mesh.vertices[corner]);
    kept += lit;
  }
  return kept;
}

int Brightness(const MeshTables& mesh, int f) {
  int brightest = 0;
  for (int corner = 0; corner < 3; ++corner) {
    const std::int32_t* v = mesh.VertexTable[mesh.FaceTable[f][corner]];
    brightest = std::max(brightest, v[kChannelRed] + v[kChannelGreen] + v[kChannelBlue]);
  }
  return brightest;
}

}  // namespace

void FitColorsAndCull(const ColorSource& colors) {
  const MeshTables& tables = Mesh();
  if (tables.vertexCount == 0) return;
  const RgbImage picture = SampleGridPicture(colors);
  PlainMesh mesh = CopyMeshTables();
  const int budget = PlainFaceCount(picture, mesh);

  FitVertexColors(picture, &mesh);
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
    const PlainVertex& fitted = mesh.vertices[v];
    ColorVertex(static_cast<int>(v + 1), fitted.red, fitted.green, fitted.blue);
  }

  CullBlackFaces();
  while (tables.faceCount > budget) {
    int dimmest = tables.faceCount;
    for (int f = tables.faceCount - 1; f >= 1; --f)
      if (Brightness(tables, f) < Brightness(tables, dimmest)) dimmest = f;
    RemoveTriangle(dimmest);
  }
}

}  // namespace skyloom
