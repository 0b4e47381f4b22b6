// The built-in pictures: nebulae, stars, a wire mesh and the title lettering.
#include "tools/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/art_random.h"
#include "tools/hdr_image.h"
#include "tools/nebula.h"
#include "tools/stars.h"

namespace skyloom::art {
namespace {

// A rose emission nebula: blue edges, crimson and pink gas, a golden-white core.
NebulaStyle RoseNebula(std::uint64_t seed) {
  // Fields not set here keep NebulaStyle's defaults (brightness 1, detail 2.2); callers change
  // brightness, radiusX or detail on the returned copy.
  NebulaStyle style;
  style.seed = seed;
  style.thin = {0.18, 0.25, 1.00};
  style.dense = {1.00, 0.18, 0.50};
  style.core = {1.00, 0.70, 0.40};
  style.filament = {1.00, 0.55, 0.75};
  style.patch = {0.20, 0.70, 1.00};
  // patchShare sets the low edge of the patch SmoothStep in Nebula::At. At 0.2 the blend starts at
  // 0.3 of the hue noise's 0..1 range instead of the default's 0.15, so the blue patches stay
  // rarer.
  style.patchShare = 0.2;
  style.radiusX = 1.0;
  // A smaller radiusY than radiusX makes the cloud wider than it is tall.
  style.radiusY = 0.78;
  style.dust = 0.7;
  return style;
}

// A lagoon-like nebula: teal oxygen patches in warm orange-red gas.
NebulaStyle LagoonNebula(std::uint64_t seed) {
  NebulaStyle style;
  style.seed = seed;
  style.thin = {0.75, 0.08, 0.30};
  style.dense = {1.00, 0.38, 0.12};
  style.core = {1.00, 0.80, 0.45};
  style.filament = {1.00, 0.65, 0.35};
  style.patch = {0.05, 0.85, 0.80};
  style.patchShare = 0.35;
  style.radiusX = 1.0;
  style.radiusY = 0.8;
  style.dust = 0.8;
  return style;
}

// A violet veil: faint blue and purple gas for backgrounds that carry text.
NebulaStyle VeilNebula(std::uint64_t seed) {
  NebulaStyle style;
  style.seed = seed;
  style.thin = {0.25, 0.18, 0.70};
  style.dense = {0.75, 0.30, 0.85};
  style.core = {0.85, 0.75, 1.00};
  style.filament = {0.55, 0.70, 1.00};
  style.patch = {0.20, 0.55, 0.95};
  style.patchShare = 0.35;
  style.radiusX = 1.0;
  style.radiusY = 0.8;
  style.dust = 0.6;
  return style;
}

// A light wire mesh of jittered triangles, brighter where the picture under it is bright, the
// way the mesher packs its triangles where the picture has detail.
void DrawWireMesh(QPainter& painter, const QImage& under, std::uint64_t seed, double cell,
                  double strength) {
  // The same seed gives the same mesh, because the points draw two Between values each, in
  // row-major order.
  Random random(seed);
  // The +2 adds columns and rows past width / cell. For example, 600 / 38 = 15.79 truncates to 15,
  // which gives 17 columns.
  const int columns = static_cast<int>(under.width() / cell) + 2;
  const int rows = static_cast<int>(under.height() / cell) + 2;
  std::vector<QPointF> points;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // Odd rows shift left by half a cell, and rows are 0.87 of a cell apart, so the points lie
      // near a triangular lattice before jitter.
      const double shift = (row % 2) * cell * 0.5;
      // Each point is jittered by up to 0.3 of a cell on each axis.
      points.emplace_back(column * cell - shift + random.Between(-0.3, 0.3) * cell,
                          row * cell * 0.87 + random.Between(-0.3, 0.3) * cell);
    }
  }
  // Points are stored row-major. The drawing loops stop one short of columns and rows, so column +
  // 1 and row + 1 stay in range.
  const auto at = [&](int column, int row) {
    return points[static_cast<std::size_t>(row) * columns + column];
  };
  // Samples `under` at the edge's midpoint, clamped into the picture, so edges that run off the
  // picture read the nearest border pixel; the result is in 0..1.
  const auto brightness = [&](QPointF a, QPointF b) {
    const QPointF mid = (a + b) / 2;
    const int x = std::clamp(static_cast<int>(mid.x()), 0, under.width() - 1);
    const int y = std::clamp(static_cast<int>(mid.y()), 0, under.height() - 1);
    return qGray(under.pixel(x, y)) / 255.0;
  };
  const auto line = [&](QPointF a, QPointF b) {
    // A dark spot still gets 0.15, and brightness 0.53 or more saturates at 1. With strength 0.55,
    // alpha runs from 255 * 0.55 * 0.15 = 21 up to 140.
    const int alpha =
        static_cast<int>(255 * strength * std::min(1.0, 0.15 + 1.6 * brightness(a, b)));
    painter.setPen(QPen(QColor(200, 200, 200, alpha), 1.0));
    painter.drawLine(a, b);
  };
  for (int row = 0; row + 1 < rows; ++row) {
    for (int column = 0; column + 1 < columns; ++column) {
      const bool odd = row % 2 == 1;
      const QPointF a = at(column, row);
      line(a, at(column + 1, row));
      line(a, at(column, row + 1));
      // The diagonal alternates with the half-cell shift: even rows join a to the point
      // below-right, odd rows join the right point to the one below. Each quad then splits into
      // two triangles.
      line(odd ? at(column + 1, row) : a, odd ? at(column, row + 1) : at(column + 1, row + 1));
    }
  }
}

}  // namespace

QImage DefaultPicture(std::uint64_t seed) {
  HdrImage light(640, 480);
  // The centre sits at (320, 240), with one nebula unit equal to 235 pixels; fadeOut makes
  // everything past the noisy outline exactly zero, which gives the black margins.
  PaintNebula(Nebula(RoseNebula(seed + 11)), light, 320, 240, 235, true);
  // A blackFloor of 0.02 maps toned values below it to black; for example, toned 0.51 becomes
  // (0.51 - 0.02) / 0.98 = 0.5.
  return light.Toned(2.4, 0.02);
}

QImage PoorExample(std::uint64_t seed) {
  HdrImage light(320, 240);
  // Zoomed in, so that the gas reaches every edge of the frame.
  PaintNebula(Nebula(LagoonNebula(seed + 23)), light, 160, 120, 115, false);
  // Stars are added to the light before toning, so they pass through the same exposure curve as
  // the gas.
  AddStars(light, {seed + 24, 260, 1.0, 0.015});
  // A blackFloor of 0 keeps the faint haze, so the gas stays visible out to the frame edges.
  return light.Toned(2.2, 0.0);
}

QImage GoodExample(std::uint64_t seed) {
  HdrImage light(640, 480);
  // This uses the same style seed as PoorExample, hence the same noise fields. Scale 190 on a
  // 640-wide frame makes the cloud smaller in the frame than 115 on 320, and fadeOut cuts it out
  // on black.
  PaintNebula(Nebula(LagoonNebula(seed + 23)), light, 320, 240, 190, true);
  return light.Toned(2.2, 0.02);
}

QImage TipsBackground(std::uint64_t seed) {
  HdrImage light(784, 510);
  // Halving brightness and widening radiusX to 1.3 gives a faint, broad veil.
  NebulaStyle style = VeilNebula(seed + 31);
  style.brightness = 0.5;
  style.radiusX = 1.3;
  // The centre at (560, 150) puts the cloud towards the upper right; without fadeOut its light
  // keeps falling off towards every edge.
  PaintNebula(Nebula(style), light, 560, 150, 260, false);
  AddStars(light, {seed + 32, 900, 1.0, 0.01});
  return light.Toned(1.8, 0.01);
}

QImage AboutBackground(std::uint64_t seed) {
  HdrImage light(478, 479);
  NebulaStyle style = RoseNebula(seed + 41);
  style.brightness = 0.55;
  PaintNebula(Nebula(style), light, 360, 80, 250, false);
  // Stars go in before Toned, with their own seed.
  AddStars(light, {seed + 42, 420, 0.9, 0.01});
  return light.Toned(1.8, 0.01);
}

QImage TitlePicture(std::uint64_t seed) {
  constexpr int kWidth = 600;
  constexpr int kHeight = 400;
  HdrImage light(kWidth, kHeight);
  NebulaStyle style = RoseNebula(seed + 51);
  style.radiusX = 1.2;
  PaintNebula(Nebula(style), light, 400, 230, 230, false);
  AddStars(light, {seed + 52, 500, 1.0, 0.015});
  // The mesh is drawn after toning and samples this toned picture, so it brightens where the gas
  // is bright.
  QImage picture = light.Toned(1.8, 0.0);

  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // The shadow below is filled after the mesh, so the mesh lines darken on the left as well.
  DrawWireMesh(painter, picture, seed + 53, 38, 0.55);

  // Darken the left side behind the lettering.
  QLinearGradient shadow(0, 0, kWidth * 0.7, 0);
  // Alpha runs from 200 at x = 0 to 0 at x = 420 (0.7 * 600). Past that point the gradient pads
  // with its transparent end, so nothing there darkens.
  shadow.setColorAt(0, QColor(0, 0, 10, 200));
  shadow.setColorAt(1, QColor(0, 0, 10, 0));
  painter.fillRect(picture.rect(), shadow);

  QFont title("DejaVu Sans", 10, QFont::Bold);
  // setPixelSize overrides the point size 10 given to the constructor.
  title.setPixelSize(84);
  title.setLetterSpacing(QFont::PercentageSpacing, 96);
  painter.setFont(title);
  QPainterPath lettering;
  // The text becomes a path with its baseline at (36, 150), so it can be stroked for glow and
  // filled with a gradient.
  lettering.addText(36, 150, title, "Skyloom");
  // Four strokes, 8, 6, 4 and 2 pixels wide, each at alpha 18. Near the outline all four overlap,
  // while 3 to 4 pixels out only the widest reaches, so the glow fades outwards.
  for (int glow = 8; glow >= 2; glow -= 2) {
    painter.strokePath(lettering, QPen(QColor(255, 120, 190, 18), glow, Qt::SolidLine, Qt::RoundCap,
                                       Qt::RoundJoin));
  }
  // The vertical gradient ends at the baseline (y = 150): white above, pink towards the baseline.
  QLinearGradient fill(0, 70, 0, 150);
  fill.setColorAt(0, QColor(255, 255, 255));
  fill.setColorAt(1, QColor(255, 214, 236));
  painter.fillPath(lettering, fill);

  QFont version("DejaVu Sans", 10, QFont::Bold);
  version.setPixelSize(34);
  painter.setFont(version);
  painter.setPen(QColor(255, 196, 120));
  painter.drawText(QPointF(40, 198), "V3");

  QFont subtitle("DejaVu Sans", 10);
  subtitle.setPixelSize(20);
  painter.setFont(subtitle);
  painter.setPen(QColor(225, 230, 255));
  painter.drawText(QPointF(40, 300), "Background meshes");
  painter.drawText(QPointF(40, 326), "from any picture");
  return picture;
}

// Every length is in units of size / 256; for example, at size 32 a unit is 0.125, so the nebula
// scale is 12.5 pixels and the corner radius 6.
QImage WindowIconTile(std::uint64_t seed, int size) {
  // Drawn in a 256-unit square and scaled, so every size shows the same design.
  const double unit = size / 256.0;
  HdrImage light(size, size);
  NebulaStyle style = RoseNebula(seed + 61);
  // Detail 1.6 is below the default 2.2, which gives fewer features across the cloud.
  style.detail = 1.6;
  PaintNebula(Nebula(style), light, size * 0.5, size * 0.52, 100 * unit, false);
  const QImage nebula = light.Toned(2.6, 0.0);

  // The tile is filled transparent so everything outside the rounded outline stays transparent.
  QImage tile(size, size, QImage::Format_ARGB32);
  tile.fill(Qt::transparent);
  QPainter painter(&tile);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  // The rounded square runs from 6 to 250 units, leaving a 6-unit margin, with 48-unit corners.
  outline.addRoundedRect(QRectF(6 * unit, 6 * unit, 244 * unit, 244 * unit), 48 * unit, 48 * unit);
  QLinearGradient night(0, 0, 0, size);
  night.setColorAt(0, QColor(14, 18, 52));
  night.setColorAt(1, QColor(6, 6, 20));
  painter.fillPath(outline, night);
  // The clip keeps the square nebula picture inside the rounded outline. Plus adds its light onto
  // the night gradient, so black parts of the nebula leave the gradient unchanged.
  painter.setClipPath(outline);
  painter.setCompositionMode(QPainter::CompositionMode_Plus);
  painter.drawImage(0, 0, nebula);
  return tile;
}

// The icon tool also draws this function, together with WindowIconTile, into its SVG painter, so
// it must work on any painter and sets its own render hint and pens.
void DrawWindowIconMesh(QPainter& painter, int size) {
  // A hexagon of six triangles around a centre, slightly tilted: the mesh.
  const double unit = size / 256.0;
  const QPointF centre(128 * unit, 132 * unit);
  QPointF ring[6];
  for (int i = 0; i < 6; ++i) {
    const double angle = (i * 60 + 12) * M_PI / 180;
    // Radii of 92 units across and 78 down make the hexagon wider than tall; its corners sit at
    // 12, 72, ... 312 degrees.
    ring[i] = centre + QPointF(std::cos(angle) * 92 * unit, std::sin(angle) * 78 * unit);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  // max keeps the pen at least 1 pixel wide; at size 16, 6 units would be only 0.375 pixels.
  painter.setPen(QPen(QColor(235, 238, 255, 220), std::max(1.0, 6 * unit), Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
  for (int i = 0; i < 6; ++i) {
    // Each pass draws one rim edge and one spoke, six of each, closing six triangles.
    painter.drawLine(ring[i], ring[(i + 1) % 6]);
    painter.drawLine(centre, ring[i]);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255));
  // The dots are drawn after the lines, so they cover the joins.
  for (const QPointF& corner : ring) painter.drawEllipse(corner, 9 * unit, 9 * unit);
  painter.drawEllipse(centre, 10 * unit, 10 * unit);
}

QImage WindowIcon(std::uint64_t seed, int size) {
  QImage icon = WindowIconTile(seed, size);
  QPainter painter(&icon);
  DrawWindowIconMesh(painter, size);
  return icon;
}

}  // namespace skyloom::art
