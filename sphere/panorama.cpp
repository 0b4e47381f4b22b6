// The panorama: each face's pixels bounded by a cap of the sphere around its corners, then shaded
// pixel by pixel from the directions of their centres.
#include "sphere/panorama.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mesh/grid.h"
#include "sphere/sphere_face.h"
#include "sphere/wrap.h"

namespace skyloom {
namespace {

constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;

// Wider than any rounding in the cap's radius and range, far narrower than a pixel.
constexpr double kCapMarginDegrees = 1e-6;

struct PanoramaBox {
  int left, right;  // columns, inclusive; may run past either side, to be taken modulo the width
  int top, bottom;  // rows, inclusive, on the image
};

// The pixels whose centres may lie on the face: those inside the smallest cap around its corners'
// centroid that holds all three. A cap under a half sphere is convex, so it holds the whole
// spherical triangle; a face too large for one is searched everywhere.
PanoramaBox BoundFace(const SphereFace& face, int width, int height) {
  const PanoramaBox all = {0, width - 1, 0, height - 1};
  Direction centre = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    centre.x += face.Corner(i).x, centre.y += face.Corner(i).y, centre.z += face.Corner(i).z;
  }
  const double length = std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
  if (!(length > 1e-9)) return all;
  centre = {centre.x / length, centre.y / length, centre.z / length};
  double radius = 0;
  for (int i = 0; i < 3; ++i) {
    const Direction& p = face.Corner(i);
    const double cosine = std::clamp(p.x * centre.x + p.y * centre.y + p.z * centre.z, -1.0, 1.0);
    radius = std::max(radius, std::acos(cosine) * kDegreesPerRadian);
  }
  radius += kCapMarginDegrees;
  if (radius >= 89) return all;
  const GridRange range = GridRangeAround(centre, radius);
  // Column i's centre is grid x (i + 0.5) 640 / width; one column more each way absorbs rounding.
  const double columnsPerUnit = static_cast<double>(width) / kGridWidth;
  const double rowsPerUnit = static_cast<double>(height) / kGridHeight;
  PanoramaBox box;
  box.left = static_cast<int>(std::floor(range.left * columnsPerUnit - 0.5)) - 1;
  box.right = static_cast<int>(std::ceil(range.right * columnsPerUnit - 0.5)) + 1;
  if (box.right - box.left + 1 >= width) box.left = 0, box.right = width - 1;
  box.top = std::max(0, static_cast<int>(std::floor(range.top * rowsPerUnit - 0.5)) - 1);
  box.bottom =
      std::min(height - 1, static_cast<int>(std::ceil(range.bottom * rowsPerUnit - 0.5)) + 1);
  return box;
}

}  // namespace

SphereImage RenderPanorama(const PlainMesh& mesh, int width) {
  width = std::max(2, width - width % 2);
  const int height = width / 2;
  SphereImage image(width, height);
  const double unitsPerColumn = static_cast<double>(kGridWidth) / width;
  const double unitsPerRow = static_cast<double>(kGridHeight) / height;
  const auto vertexCount = static_cast<std::int64_t>(mesh.vertices.size());
  SphereFace face;
  for (const PlainFace& corners : mesh.faces) {
    if (std::any_of(std::begin(corners.corners), std::end(corners.corners),
                    [&](std::int32_t k) { return k < 0 || k >= vertexCount; })) {
      continue;
    }
    if (!face.Set(mesh.vertices[corners.corners[0]], mesh.vertices[corners.corners[1]],
                  mesh.vertices[corners.corners[2]])) {
      continue;
    }
    const PanoramaBox box = BoundFace(face, width, height);
    for (int y = box.top; y <= box.bottom; ++y) {
      for (int column = box.left; column <= box.right; ++column) {
        const int x = ((column % width) + width) % width;
        std::uint8_t rgb[3];
        if (face.Shade(GridToDirection((x + 0.5) * unitsPerColumn, (y + 0.5) * unitsPerRow), rgb)) {
          std::copy(rgb, rgb + 3, image.Pixel(x, y));
        }
      }
    }
  }
  return image;
}

}  // namespace skyloom
