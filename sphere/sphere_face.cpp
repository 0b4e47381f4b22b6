// A face on the sphere: edge normals from the corners' directions, the hit test and the blend.
#include "sphere/sphere_face.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace skyloom {
namespace {

// Edge i's normal is P_j x P_k, perpendicular to the plane through the centre and the two corners
// other than i.
Direction Cross(const Direction& a, const Direction& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// This is the tie rule for rays exactly on an edge. A neighbour sharing the edge sees the negated
// normal, so its first non-zero coordinate has the opposite sign and only one of the two faces
// answers true. A zero normal gives false.
bool FirstNonZeroIsPositive(const Direction& n) {
  if (n.x != 0) return n.x > 0;
  if (n.y != 0) return n.y > 0;
  return n.z > 0;
}

}  // namespace

bool CornersNameVertices(const PlainMesh& mesh, const PlainFace& face) {
  // The size is cast to signed 64 bits, so a negative int32 corner fails the `k >= 0` test instead
  // of being converted to a huge unsigned value.
  const auto vertexCount = static_cast<std::int64_t>(mesh.vertices.size());
  return std::all_of(std::begin(face.corners), std::end(face.corners),
                     [&](std::int32_t k) { return k >= 0 && k < vertexCount; });
}

std::uint8_t ColourLevel(std::int32_t channel) {
  return static_cast<std::uint8_t>(std::clamp(channel, 0, 255));
}

bool SphereFace::Set(const PlainVertex& a, const PlainVertex& b, const PlainVertex& c) {
  // SetCorners clears the colours, so they must be written after it. They are written even when
  // the face has no area.
  const bool covers =
      SetCorners(GridToDirection(a.x, a.y), GridToDirection(b.x, b.y), GridToDirection(c.x, c.y));
  const PlainVertex* vertices[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const std::int32_t channels[3] = {vertices[i]->red, vertices[i]->green, vertices[i]->blue};
    for (int ch = 0; ch < 3; ++ch) colour_[i][ch] = ColourLevel(channels[ch]);
  }
  return covers;
}

bool SphereFace::Set(const PlainMesh& mesh, const PlainFace& face) {
  if (!CornersNameVertices(mesh, face)) return false;
  return Set(mesh.vertices[face.corners[0]], mesh.vertices[face.corners[1]],
             mesh.vertices[face.corners[2]]);
}

bool SphereFace::SetCorners(const Direction& a, const Direction& b, const Direction& c) {
  corners_[0] = a, corners_[1] = b, corners_[2] = c;
  for (auto& corner : colour_) std::fill(std::begin(corner), std::end(corner), 0.0);
  for (int i = 0; i < 3; ++i) normals_[i] = Cross(corners_[(i + 1) % 3], corners_[(i + 2) % 3]);
  // This is D = P0 . (P1 x P2). It is zero when the plane passes through the centre or two corners
  // coincide, and the finiteness test also rejects NaN.
  const double volume = Dot(normals_[0], corners_[0]);
  if (volume == 0 || !std::isfinite(volume)) return false;
  for (Direction& n : normals_) {
    // When D < 0, negating every normal makes each weight Dot(n_i, d) non-negative inside the
    // face, whichever the winding.
    if (volume < 0) n = {-n.x, -n.y, -n.z};
  }
  for (int i = 0; i < 3; ++i) tieInside_[i] = FirstNonZeroIsPositive(normals_[i]);
  return true;
}

SphereCap SphereFace::Bounds() const {
  // Wider than any rounding in the radius, far narrower than a pixel.
  constexpr double kMarginDegrees = 1e-6;
  // Caps this wide are not worth the trouble: the face is searched everywhere.
  constexpr double kLargestDegrees = 89;
  Direction centre = {0, 0, 0};
  for (const Direction& p : corners_) centre.x += p.x, centre.y += p.y, centre.z += p.z;
  const double length = std::sqrt(Dot(centre, centre));
  // When the corners nearly cancel, the mean has no usable direction, and the default cap (the
  // whole sphere) is returned.
  if (!(length > 1e-9)) return {};
  centre = {centre.x / length, centre.y / length, centre.z / length};
  // For example, a farthest-corner cosine of 0.9848 gives a radius of about 10 degrees, plus the
  // margin.
  double nearest = 1;  // the cosine of the farthest corner's angle
  for (const Direction& p : corners_) nearest = std::min(nearest, Dot(p, centre));
  const double radius =
      std::acos(std::clamp(nearest, -1.0, 1.0)) * kDegreesPerRadian + kMarginDegrees;
  if (radius >= kLargestDegrees) return {};
  return {centre, radius, std::cos(radius / kDegreesPerRadian),
          std::sin(radius / kDegreesPerRadian)};
}

bool SphereFace::Shade(const Direction& d, std::uint8_t rgb[3]) const {
  double weight[3];
  for (int i = 0; i < 3; ++i) {
    weight[i] = Dot(normals_[i], d);
    // Rejection happens on the first edge that excludes d. A weight of exactly 0 counts only under
    // the tie rule.
    if (weight[i] < 0 || (weight[i] == 0 && !tieInside_[i])) return false;
  }
  const double sum = weight[0] + weight[1] + weight[2];
  if (!(sum > 0)) return false;
  for (int ch = 0; ch < 3; ++ch) {
    const double value =
        (weight[0] * colour_[0][ch] + weight[1] * colour_[1][ch] + weight[2] * colour_[2][ch]) /
        sum;
    // Halves round up, so 127.5 becomes 128. The clamp keeps rounding error from passing 255.
    rgb[ch] = static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
  }
  return true;
}

}  // namespace skyloom
