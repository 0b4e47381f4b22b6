// The panorama: each face's pixels bounded by a cap of the sphere around its corners, then shaded
// pixel by pixel from the directions of their centres.
#include "sphere/panorama.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "mesh/grid.h"
#include "sphere/sphere_face.h"
#include "sphere/sphere_view.h"
#include "sphere/wrap.h"

namespace skyloom {
namespace {

struct PanoramaBox {
  int left, right;  // columns, inclusive; may run past either side, to be taken modulo the width
  int top, bottom;  // rows, inclusive, on the image
};

// The pixels whose centres may lie on the face: those of the grid range around its bounding cap.
PanoramaBox BoundFace(const SphereFace& face, int width, int height) {
  const PanoramaBox all = {0, width - 1, 0, height - 1};
  const SphereCap cap = face.Bounds();
  if (cap.radiusDegrees >= 90) return all;
  const GridRange range = GridRangeAround(cap.centre, cap.radiusDegrees);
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

// RenderPanorama's drawing, `width` even and at least 2; throws std::bad_alloc when memory runs
// out.
Picture DrawPanorama(const PlainMesh& mesh, int width) {
  const int height = width / 2;
  Picture image(width, height);
  const double unitsPerColumn = static_cast<double>(kGridWidth) / width;
  const double unitsPerRow = static_cast<double>(kGridHeight) / height;
  // Every pixel's direction, worked out once: each is tested against several faces. Single
  // precision halves the table; a ray on an edge still meets both faces' tests with one value.
  std::vector<float> rays(std::size_t{3} * width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Direction d = GridToDirection((x + 0.5) * unitsPerColumn, (y + 0.5) * unitsPerRow);
      float* ray = &rays[3 * (std::size_t{1} * width * y + x)];
      ray[0] = static_cast<float>(d.x), ray[1] = static_cast<float>(d.y);
      ray[2] = static_cast<float>(d.z);
    }
  }
  SphereFace face;
  for (const PlainFace& corners : mesh.faces) {
    if (!face.Set(mesh, corners)) continue;
    const PanoramaBox box = BoundFace(face, width, height);
    for (int y = box.top; y <= box.bottom; ++y) {
      for (int column = box.left; column <= box.right; ++column) {
        const int x = ((column % width) + width) % width;
        const float* ray = &rays[3 * (std::size_t{1} * width * y + x)];
        std::uint8_t rgb[3];
        if (face.Shade({ray[0], ray[1], ray[2]}, rgb)) {
          std::copy(rgb, rgb + 3, image.Pixel(x, y));
        }
      }
    }
  }
  return image;
}

}  // namespace

Result<Picture> RenderPanorama(const PlainMesh& mesh, int width) {
  width = std::max(2, width - width % 2);
  try {
    return DrawPanorama(mesh, width);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(width, width / 2, "panorama");
  }
}

}  // namespace skyloom
