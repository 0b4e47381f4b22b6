// The mesh as the game shows it from the centre of its sphere: a pinhole perspective view in
// software, drawn face by face as a graphics card draws the flat triangles between the corners'
// points on the sphere (see sphere_face.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/picture.h"
#include "mesh/plain_mesh.h"
#include "mesh/status.h"
#include "sphere/sphere_face.h"
#include "sphere/wrap.h"

namespace skyloom {

// Where the viewer looks. Yaw 0, pitch 0 faces grid point (320, 240), the middle of the picture;
// yaw grows towards larger grid x, pitch towards the top pole.
struct Look {
  double yawDegrees = 0;    // any finite number: taken modulo 360
  double pitchDegrees = 0;  // -90..90; beyond, the camera stops at the pole
  double fovDegrees = 90;   // the horizontal field of view
};

// The range of fields of view that the window and skyloom-batch offer.
inline constexpr double kMinFovDegrees = 30;
inline constexpr double kMaxFovDegrees = 120;

// A pinhole camera at the centre. The image plane lies at distance 1 along `forward`: image point
// (px, py), with pixel (i, j) centred at (i + 0.5, j + 0.5), lies at
//     forward + u right + v up,   u = (2 px / width - 1) halfWidth,   v = (1 - 2 py / height)
//     halfHeight.
struct ViewCamera {
  Direction forward;
  Direction right;        // the unit direction of larger image x, level (it has no y part)
  Direction up;           // the unit direction of smaller image y, towards the top pole
  double halfWidth = 1;   // tan(field of view / 2)
  double halfHeight = 1;  // halfWidth * height / width: square pixels
  int width = 1;
  int height = 1;
};

// The camera of `look` for an image of width x height pixels (both at least 1): the yaw taken
// modulo 360 exactly (std::fmod), the field of view clamped to kMinFovDegrees..kMaxFovDegrees.
ViewCamera MakeViewCamera(const Look& look, int width, int height);

// The ray through image point (px, py) (not of unit length).
Direction PixelRay(const ViewCamera& camera, double px, double py);

// Whether some direction of `cap` may lie in the view of `camera`: false only when the whole cap
// lies outside the cone round the camera's field of view. The window draws only the faces that
// pass.
bool MayBeSeen(const ViewCamera& camera, const SphereCap& cap);

// The view of `mesh` through `camera`: faces in order (a later face paints over an earlier one
// where they overlap, with no depth test), each pixel the face that its centre's ray hits;
// uncovered pixels black. Faces whose corners do not name a vertex draw nothing. Fails with
// OutOfMemory(width, height, "view") when memory runs out (a view may take 8192 x 8192 pixels),
// and with TooMuchCoverage(width, height, "view") when its DrawingBudget runs out.
Result<Picture> RenderView(const PlainMesh& mesh, const ViewCamera& camera);

// "not enough memory for a 8192x8192 view": the failure of a drawing of width x height pixels
// (`what`: "view", "panorama") that ran out of memory.
Status OutOfMemory(int width, int height, const char* what);

// How much work a view or a panorama may take. A mesh made from a picture covers the sphere once,
// so its faces visit each pixel about once, with the pixels along their edges and the rows they
// span on top. A drawing whose faces visit its pixels and rows more than kMostCoverage times over,
// with kWorkPerFace more for each face, gives up: 100000 faces whose corners lie nearly half the
// sphere apart (so thin on the grid that BTG files of them are read) would take minutes.
inline constexpr int kMostCoverage = 4;
inline constexpr int kWorkPerFace = 16;

class DrawingBudget {
 public:
  DrawingBudget(int width, int height, std::size_t faceCount)
      : left_(std::int64_t{kMostCoverage} * width * height +
              std::int64_t{kWorkPerFace} * static_cast<std::int64_t>(faceCount)) {}
  // Takes `work` (pixels and rows visited); false once the budget is spent.
  bool Take(std::int64_t work) {
    left_ -= work;
    return left_ >= 0;
  }

 private:
  std::int64_t left_;
};

// "the polygons cover the 800x600 view many times over, where a mesh made from a picture covers
// it once": the failure of a drawing of width x height pixels (`what`: "view", "panorama") whose
// DrawingBudget ran out.
Status TooMuchCoverage(int width, int height, const char* what);

}  // namespace skyloom
