// The equirectangular wrap: grid points to directions and back.
#include "sphere/wrap.h"

#include <algorithm>
#include <cmath>

#include "mesh/grid.h"

namespace skyloom {
namespace {

constexpr double kDegreesPerColumn = 360.0 / kGridWidth;
constexpr double kDegreesPerRow = 180.0 / kGridHeight;
constexpr double kMiddleX = kGridWidth / 2.0;
constexpr double kMiddleY = kGridHeight / 2.0;

struct CosSin {
  double cos;
  double sin;
};

// cos and sin of an angle in degrees, exact at whole multiples of 90 degrees: the angle is first
// brought into [-45, 45] around its nearest quarter turn, whose cos and sin are 0 and +-1.
CosSin CosSinDegrees(double degrees) {
  const double quarters = std::round(degrees / 90);
  const double rest = (degrees - 90 * quarters) / kDegreesPerRadian;
  const double c = std::cos(rest), s = std::sin(rest);
  switch (static_cast<int>(std::fmod(quarters, 4) + 4) % 4) {
    case 0:
      return {c, s};
    case 1:
      return {-s, c};
    case 2:
      return {-c, -s};
    default:
      return {s, -c};
  }
}

double LongitudeOf(double gridX) { return (gridX - kMiddleX) * kDegreesPerColumn; }
double LatitudeOf(double gridY) { return (kMiddleY - gridY) * kDegreesPerRow; }
double GridXOf(double longitudeDegrees) { return kMiddleX + longitudeDegrees / kDegreesPerColumn; }
double GridYOf(double latitudeDegrees) { return kMiddleY - latitudeDegrees / kDegreesPerRow; }

}  // namespace

Direction DirectionAt(double longitudeDegrees, double latitudeDegrees) {
  const CosSin lon = CosSinDegrees(longitudeDegrees), lat = CosSinDegrees(latitudeDegrees);
  return {lat.cos * lon.sin, lat.sin, lat.cos * lon.cos};
}

Direction GridToDirection(double gridX, double gridY) {
  return DirectionAt(LongitudeOf(gridX), LatitudeOf(gridY));
}

GridPoint DirectionToGrid(const Direction& d) {
  const double across = std::hypot(d.x, d.z);
  const double latitude = std::atan2(d.y, across) * kDegreesPerRadian;
  if (across == 0) return {kMiddleX, GridYOf(latitude)};
  double x = GridXOf(std::atan2(d.x, d.z) * kDegreesPerRadian);
  // atan2 gives (-180, 180], that is x in (0, 640]: the seam's own meridian is x = 0.
  if (x >= kGridWidth) x -= kGridWidth;
  return {x, GridYOf(latitude)};
}

GridRange GridRangeAround(const Direction& centre, double radiusDegrees) {
  const GridPoint middle = DirectionToGrid(centre);
  const double latitude = LatitudeOf(middle.y);
  const double north = latitude + radiusDegrees, south = latitude - radiusDegrees;
  GridRange range;
  range.top = GridYOf(std::min(90.0, north));
  range.bottom = GridYOf(std::max(-90.0, south));
  if (north >= 90 || south <= -90) {
    range.left = 0;
    range.right = kGridWidth;
    return range;
  }
  // A cap that stays off the poles spans asin(sin r / cos latitude) of longitude either side of
  // its centre, the widest at the latitude whose meridians touch its rim.
  const double halfWidth = std::asin(std::min(1.0, std::sin(radiusDegrees / kDegreesPerRadian) /
                                                       std::cos(latitude / kDegreesPerRadian))) *
                           kDegreesPerRadian;
  range.left = middle.x - halfWidth / kDegreesPerColumn;
  range.right = middle.x + halfWidth / kDegreesPerColumn;
  return range;
}

}  // namespace skyloom
