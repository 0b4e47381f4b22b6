// One face of a mesh as the game draws it on the sphere, seen from the centre: the flat triangle
// between its three corners' points on the sphere. The views and the panorama draw with it.
//
// Seen from the centre, a ray d hits that triangle when d = a0 P0 + a1 P1 + a2 P2 with every
// a_i >= 0: the triangle covers the spherical triangle whose edges are the great-circle arcs
// between its corners. With D = P0 . (P1 x P2), a_i = d . (P_j x P_k) / D for (i, j, k) a turn
// of (0, 1, 2), and the point hit has barycentric weights a_i / (a0 + a1 + a2): the colour
// blends the corners' colours by those weights, which is what a graphics card's
// perspective-correct blending gives across the flat triangle, whatever the camera.
//
// A ray exactly on an edge belongs to the face on the edge's positive side by a fixed rule (its
// edge normal, oriented inwards, is greater than zero in its first non-zero coordinate): two
// faces that share an edge see the same normal with opposite signs, so exactly one takes it.
#pragma once

#include <cstdint>

#include "mesh/plain_mesh.h"
#include "sphere/wrap.h"

namespace skyloom {

// The directions within an angle of a unit direction: a cap of the sphere.
struct SphereCap {
  Direction centre;
  double radiusDegrees = 180;  // 180: the whole sphere
  double cosRadius = -1;
  double sinRadius = 0;
};

// Whether every corner of `face` names a vertex of `mesh`: a face that does not draws nothing.
bool CornersNameVertices(const PlainMesh& mesh, const PlainFace& face);

// A vertex's colour channel as the level it is drawn with: clamped to 0..255.
std::uint8_t ColourLevel(std::int32_t channel);

class SphereFace {
 public:
  // Sets the face of three corners (colours clamped to 0..255). False when the face has no area
  // seen from the centre (its plane goes through the centre, or two corners are one point, as
  // at a pole): such a face covers nothing.
  bool Set(const PlainVertex& a, const PlainVertex& b, const PlainVertex& c);
  // As Set, for the face `face` of `mesh`; false too when a corner names no vertex of the mesh.
  bool Set(const PlainMesh& mesh, const PlainFace& face);
  // As Set, from the corners' unit directions (GridToDirection of their grid points), with black
  // corners: for a caller that keeps its vertices' directions and needs only where faces lie.
  bool SetCorners(const Direction& a, const Direction& b, const Direction& c);

  // The corner's unit direction.
  const Direction& Corner(int i) const { return corners_[i]; }
  // Edge i's normal P_j x P_k, oriented inwards (not of unit length): a ray d hits the face only
  // where Dot(EdgeNormal(i), d) >= 0 for every i. The views bound a face's pixels row by row with
  // them.
  const Direction& EdgeNormal(int i) const { return normals_[i]; }

  // A cap holding every direction the face covers: the smallest around its corners' mean that
  // holds all three (a cap under a half sphere is convex, so it holds the whole spherical
  // triangle), or the whole sphere for a face too large for one.
  SphereCap Bounds() const;

  // Whether the ray `d` (any length but zero) hits the face; when it does, writes the blended
  // colour, each channel rounded to the nearest level, into rgb[0..2].
  bool Shade(const Direction& d, std::uint8_t rgb[3]) const;

 private:
  Direction corners_[3];
  Direction normals_[3];  // normal i = P_j x P_k, oriented so that a_i >= 0 on the inside
  bool tieInside_[3];     // whether rays exactly on edge i belong to this face
  double colour_[3][3];   // [corner][channel]
};

}  // namespace skyloom
