// The perspective view: each face's pixels bounded by clipping it to the view, then shaded pixel by
// pixel from the rays through their centres.
#include "sphere/sphere_view.h"

#include <algorithm>
#include <cmath>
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

// RenderView's drawing; throws std::bad_alloc when memory runs out.
Picture DrawView(const PlainMesh& mesh, const ViewCamera& camera) {
  Picture image(camera.width, camera.height);
  SphereFace face;
  for (const PlainFace& corners : mesh.faces) {
    if (!face.Set(mesh, corners)) continue;
    if (!MayBeSeen(camera, face.Bounds())) continue;
    const PixelBox box = BoundFace(face, camera);
    for (int y = box.top; y <= box.bottom; ++y) {
      for (int x = box.left; x <= box.right; ++x) {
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
  const double pitch = std::clamp(look.pitchDegrees, -90.0, 90.0);
  const double fov = std::clamp(look.fovDegrees, kMinFovDegrees, kMaxFovDegrees);
  ViewCamera camera;
  camera.forward = DirectionAt(look.yawDegrees, pitch);
  camera.right = DirectionAt(look.yawDegrees + 90, 0);
  camera.up = DirectionAt(look.yawDegrees, pitch + 90);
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

Result<Picture> RenderView(const PlainMesh& mesh, const ViewCamera& camera) {
  try {
    return DrawView(mesh, camera);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(camera.width, camera.height, "view");
  }
}

}  // namespace skyloom
