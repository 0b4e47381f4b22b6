// The wrap of the grid onto the game's sphere: the one place that says where a grid point lies on
// the sphere, seen from its centre.
//
// Grid x from 0 to 640 goes once round the sphere and grid y from 0 to 480 from the top pole to
// the bottom pole (an equirectangular wrap):
//
//     longitude = (x - 320) / 640 * 360 degrees      latitude = (240 - y) / 480 * 180 degrees
//
//          x = 0        160        320        480       640
//     y = 0   +----------+----------+----------+---------+   latitude +90 (top pole)
//             |          |          |          |         |
//     y = 240 |  -90     |   behind | <- front |  +90    |   latitude 0
//             |          |          |          |         |
//     y = 480 +----------+----------+----------+---------+   latitude -90 (bottom pole)
//          -180                     0                  +180  longitude
//
// so x = 0 and x = 640 are one meridian, behind a viewer who faces grid point (320, 240). A
// direction is a vector from the centre: +z towards grid point (320, 240), +y towards the top
// pole, +x towards grid point (480, 240). Seen from the centre the picture is not mirrored: its
// right lies to the viewer's right.
#pragma once

#include <numbers>

namespace skyloom {

inline constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

struct Direction {
  double x = 0;
  double y = 0;
  double z = 0;
};

// a . b, written as one fixed expression so that d . n and d . (-n) are exact negatives of each
// other: two faces that share an edge decide a ray on it by those signs (sphere_face.h).
inline double Dot(const Direction& a, const Direction& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct GridPoint {
  double x = 0;
  double y = 0;
};

// The unit direction of longitude and latitude in degrees (any values: they repeat every 360).
// Whole multiples of 90 degrees give exact zeros and ones, so that both ends of a row meet exactly
// and every point of a pole row lands on the pole itself.
Direction DirectionAt(double longitudeDegrees, double latitudeDegrees);

// The unit direction of grid point (gridX, gridY). Off the grid the wrap goes on: x repeats every
// 640 units and y beyond a pole continues over it.
Direction GridToDirection(double gridX, double gridY);

// The grid point of a direction of any length but zero: x in [0, 640), y in [0, 480]. At a pole,
// where every x is the same point, x is 320.
GridPoint DirectionToGrid(const Direction& direction);

// A rectangle of the grid. `left` may lie below 0 and `right` beyond 640: the rectangle then goes
// on at the other side, as the wrap does.
struct GridRange {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
};

// A range of the grid that holds every direction within `radiusDegrees` (0..90) of the unit
// direction `centre`: whole rows when that cap reaches a pole.
GridRange GridRangeAround(const Direction& centre, double radiusDegrees);

}  // namespace skyloom
