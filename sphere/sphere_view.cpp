// The perspective view: each face's rows bounded by clipping it to the view and each row's pixels
// by its edges, then shaded pixel by pixel from the rays through their centres.
#include "sphere/sphere_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "sphere/sphere_face.h"

namespace skyloom {
namespace {

// A point in camera space: x along right, y along up, z along forward.
struct CameraPoint {
  double x, y, z;
};

// A face clipped by up to four planes has at most seven corners.
struct CameraPolygon {
  CameraPoint points[7];
  int count = 0;
};

// Keeps the part of `polygon` where a x + b z >= 0 (or a y + b z >= 0, `onY`): one side of a plane
// through the camera.
CameraPolygon ClipPolygon(const CameraPolygon& polygon, double a, double b, bool onY) {
  auto side = [&](const CameraPoint& p) { return a * (onY ? p.y : p.x) + b * p.z; };
  CameraPolygon kept;
  for (int i = 0; i < polygon.count; ++i) {
    const CameraPoint& from = polygon.points[i];
    const CameraPoint& to = polygon.points[(i + 1) % polygon.count];
    const double s = side(from), t = side(to);
    if (s >= 0) kept.points[kept.count++] = from;
    if ((s >= 0) != (t >= 0)) {
      const double f = s / (s - t);
      kept.points[kept.count++] = {from.x + f * (to.x - from.x), from.y + f * (to.y - from.y),
                                   from.z + f * (to.z - from.z)};
    }
  }
  return kept;
}

struct PixelBox {
  int left, right, top, bottom;  // inclusive; empty when left > right or top > bottom
};

// The pixels that the face may cover: its triangle clipped to the view's pyramid (widened by one
// pixel each way) and in front of the camera, projected, rounded outwards.
PixelBox BoundFace(const SphereFace& face, const ViewCamera& camera) {
  CameraPolygon polygon;
  for (int i = 0; i < 3; ++i) {
    const Direction& p = face.Corner(i);
    polygon.points[polygon.count++] = {Dot(p, camera.right), Dot(p, camera.up),
                                       Dot(p, camera.forward)};
  }
  const double slopeX = camera.halfWidth * (1 + 2.0 / camera.width);
  const double slopeY = camera.halfHeight * (1 + 2.0 / camera.height);
  polygon = ClipPolygon(polygon, -1, slopeX, false);
  polygon = ClipPolygon(polygon, 1, slopeX, false);
  polygon = ClipPolygon(polygon, -1, slopeY, true);
  polygon = ClipPolygon(polygon, 1, slopeY, true);
  const PixelBox none = {0, -1, 0, -1};
  if (polygon.count == 0) return none;
  const PixelBox all = {0, camera.width - 1, 0, camera.height - 1};
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (int i = 0; i < polygon.count; ++i) {
    const CameraPoint& p = polygon.points[i];
    // What survives the four planes has z > 0 unless it is the camera itself, where the face
    // would be seen edge-on: no projection to trust, so the whole view is searched.
    if (!(p.z > 0)) return all;
    const double px = (p.x / p.z / camera.halfWidth + 1) * camera.width / 2;
    const double py = (1 - p.y / p.z / camera.halfHeight) * camera.height / 2;
    minX = std::min(minX, px), maxX = std::max(maxX, px);
    minY = std::min(minY, py), maxY = std::max(maxY, py);
  }
  return {std::max(0, static_cast<int>(std::floor(minX)) - 1),
          std::min(camera.width - 1, static_cast<int>(std::ceil(maxX))),
          std::max(0, static_cast<int>(std::floor(minY)) - 1),
          std::min(camera.height - 1, static_cast<int>(std::ceil(maxY)))};
}

// Where a face's edges cut the rows of a view. The rays of row y are forward + u right + v up for
// one v, so edge i's weight Dot(n_i, ray) = n_i.forward + v n_i.up + u n_i.right is linear in u:
// each edge keeps a half-line of u, and the three keep one interval, which holds every pixel of
// the row that the face may cover. A long thin face thus costs the pixels along it, not those of
// its bounding box.
class RowReach {
 public:
  RowReach(const SphereFace& face, const ViewCamera& camera) : camera_(camera) {
    // Far above the rounding of a ray and of the weights, so that no pixel the face takes is
    // missed; far below a pixel's worth of weight.
    const double slack = 1e-9 * (1 + camera.halfWidth + camera.halfHeight);
    for (int i = 0; i < 3; ++i) {
      const Direction& n = face.EdgeNormal(i);
      edges_[i] = {Dot(n, camera.forward), Dot(n, camera.up), Dot(n, camera.right),
                   slack * std::sqrt(Dot(n, n))};
    }
  }

  // The columns left..right of row y, within `box`, whose rays may hit the face; false, and
  // left..right untouched, when there are none.
  bool Columns(int y, const PixelBox& box, int* left, int* right) const {
    const double v = (1 - 2 * (y + 0.5) / camera_.height) * camera_.halfHeight;
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    for (const Edge& e : edges_) {
      // e.forward + v e.up + u e.right >= -e.slack
      const double level = -e.slack - (e.forward + v * e.up);
      if (e.right > 0) {
        low = std::max(low, level / e.right);
      } else if (e.right < 0) {
        high = std::min(high, level / e.right);
      } else if (level > 0) {
        return false;
      }
    }
    if (!(low <= high)) return false;
    // u to the image x of a pixel centre, x + 0.5 = (u / halfWidth + 1) width / 2.
    const double scale = camera_.width / 2.0 / camera_.halfWidth;
    const double first = std::ceil((low + camera_.halfWidth) * scale - 0.5);
    const double last = std::floor((high + camera_.halfWidth) * scale - 0.5);
    if (first > last || first > box.right || last < box.left) return false;
    *left = first < box.left ? box.left : static_cast<int>(first);
    *right = last > box.right ? box.right : static_cast<int>(last);
    return true;
  }

 private:
  struct Edge {
    double forward, up, right;  // the normal's parts along the camera's axes
    double slack;               // the weight below zero that still counts as on the edge
  };
  const ViewCamera& camera_;
  Edge edges_[3];
};

// RenderView's drawing; throws std::bad_alloc when memory runs out.
Result<Picture> DrawView(const PlainMesh& mesh, const ViewCamera& camera) {
  Picture image(camera.width, camera.height);
  DrawingBudget budget(camera.width, camera.height, mesh.faces.size());
  SphereFace face;
  for (const PlainFace& corners : mesh.faces) {
    if (!face.Set(mesh, corners)) continue;
    if (!MayBeSeen(camera, face.Bounds())) continue;
    const PixelBox box = BoundFace(face, camera);
    const RowReach reach(face, camera);
    for (int y = box.top; y <= box.bottom; ++y) {
      int left = 0, right = -1;
      reach.Columns(y, box, &left, &right);
      if (!budget.Take(1 + right - left + 1)) {
        return TooMuchCoverage(camera.width, camera.height, "view");
      }
      for (int x = left; x <= right; ++x) {
        std::uint8_t rgb[3];
        if (face.Shade(PixelRay(camera, x + 0.5, y + 0.5), rgb)) {
          std::copy(rgb, rgb + 3, image.Pixel(x, y));
        }
      }
    }
  }
  return image;
}

}  // namespace

ViewCamera MakeViewCamera(const Look& look, int width, int height) {
  // Reduced exactly, so that the quarter turn to `right` is not lost on a large yaw.
  const double yaw = std::fmod(look.yawDegrees, 360);
  const double pitch = std::clamp(look.pitchDegrees, -90.0, 90.0);
  const double fov = std::clamp(look.fovDegrees, kMinFovDegrees, kMaxFovDegrees);
  ViewCamera camera;
  camera.forward = DirectionAt(yaw, pitch);
  camera.right = DirectionAt(yaw + 90, 0);
  camera.up = DirectionAt(yaw, pitch + 90);
  camera.width = std::max(1, width);
  camera.height = std::max(1, height);
  camera.halfWidth = std::tan(fov / 2 / kDegreesPerRadian);
  camera.halfHeight = camera.halfWidth * camera.height / camera.width;
  return camera;
}

Direction PixelRay(const ViewCamera& camera, double px, double py) {
  const double u = (2 * px / camera.width - 1) * camera.halfWidth;
  const double v = (1 - 2 * py / camera.height) * camera.halfHeight;
  return {camera.forward.x + u * camera.right.x + v * camera.up.x,
          camera.forward.y + u * camera.right.y + v * camera.up.y,
          camera.forward.z + u * camera.right.z + v * camera.up.z};
}

bool MayBeSeen(const ViewCamera& camera, const SphereCap& cap) {
  if (cap.radiusDegrees >= 90) return true;
  // The cone round the view reaches from `forward` to the image's corners, at tan = |(hw, hh)|;
  // a cap is seen when its centre lies within that angle plus its radius, which stays under
  // 180 degrees, so comparing cosines decides it.
  const double tanView = std::hypot(camera.halfWidth, camera.halfHeight);
  const double cosView = 1 / std::sqrt(1 + tanView * tanView), sinView = tanView * cosView;
  const double cosReach = cosView * cap.cosRadius - sinView * cap.sinRadius;
  // A little slack for the rounding of the cosines.
  return Dot(cap.centre, camera.forward) >= cosReach - 1e-9;
}

Status OutOfMemory(int width, int height, const char* what) {
  return Status::Error("not enough memory for a " + std::to_string(width) + "x" +
                       std::to_string(height) + " " + what);
}

Status TooMuchCoverage(int width, int height, const char* what) {
  return Status::Error("the polygons cover the " + std::to_string(width) + "x" +
                       std::to_string(height) + " " + what +
                       " many times over, where a mesh made from a picture covers it once");
}

Result<Picture> RenderView(const PlainMesh& mesh, const ViewCamera& camera) {
  try {
    return DrawView(mesh, camera);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(camera.width, camera.height, "view");
  }
}

}  // namespace skyloom
