// The renderer's scan conversion as it stood before it took its pixels from the triangle walk,
// kept unchanged as the reference that shows the walk changed no rendered byte and no owner.
// Included by one test file only.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "mesh/plain_mesh.h"
#include "mesh/rgb_image.h"
#include "render/mesh_render.h"

namespace skyloom::former {
namespace {

constexpr std::int64_t kLastColumn = RgbImage::kWidth - 1;
constexpr std::int64_t kLastRow = RgbImage::kHeight - 1;

struct Point {
  std::int64_t x, y;
};

// E(x, y) = a x + b y + c: twice the signed area of the triangle (from, to, (x, y)), positive on
// the side where the triangle lies when it winds with a positive area.
struct Edge {
  std::int64_t a, b, c;

  // Which pixel centres on the edge the triangle takes: those whose centre, nudged by a tiny step
  // (sx e, sy e^2), moves inside; returns 0 for those and -1 for the others, so that a pixel is
  // covered when E + Bias >= 0. Elsewhere the step is (+e, +e^2), the top-left rule: the inside
  // lies to the right of an edge going up, or below an edge going right along a row. In the last
  // column the step goes left, in the last row up, so that it stays on the grid and a mesh over
  // the whole grid paints those pixels too.
  std::int64_t Bias(bool lastRow, bool lastColumn) const {
    const bool inside = a != 0 ? (lastColumn ? -a : a) > 0 : (lastRow ? -b : b) > 0;
    return inside ? 0 : -1;
  }
};

Edge MakeEdge(Point from, Point to) {
  const std::int64_t dx = to.x - from.x;
  const std::int64_t dy = to.y - from.y;
  return {-dy, dx, dy * from.x - dx * from.y};
}

// floor(m / d) for 0 <= m < 2^31 and 0 < d < 2^31 by one multiplication and a shift. With
// s = 31 + ceil(log2 d) and the factor f = ceil(2^s / d), so that 0 <= f d - 2^s < d, m f / 2^s
// exceeds m / d by less than 1 / d, which never reaches the next whole number. One division per
// triangle, then none per pixel.
class ShiftDivider {
 public:
  explicit ShiftDivider(std::int64_t d)
      : shift_(31 + std::bit_width(static_cast<std::uint64_t>(d - 1))) {
    const std::uint64_t power = std::uint64_t{1} << shift_;
    factor_ = (power + static_cast<std::uint64_t>(d) - 1) / static_cast<std::uint64_t>(d);
  }
  std::int64_t Divide(std::int64_t m) const {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(m) * factor_) >> shift_);
  }

 private:
  int shift_;
  std::uint64_t factor_ = 0;
};

bool Drawable(const PlainVertex& vertex) {
  return std::abs(vertex.x) < kRenderCoordinateLimit && std::abs(vertex.y) < kRenderCoordinateLimit;
}

// Draws one triangle; with kOwners, also writes `face` into `owners` at every pixel it paints.
template <bool kOwners>
void DrawTriangle(const PlainVertex* corners[3], RgbImage* image, std::int32_t face,
                  std::int32_t* owners) {
  Point p[3];
  std::int64_t colour[3][3];  // [corner][channel], clamped to 0..255
  for (int i = 0; i < 3; ++i) {
    p[i] = {corners[i]->x, corners[i]->y};
    const std::int32_t channels[3] = {corners[i]->red, corners[i]->green, corners[i]->blue};
    for (int ch = 0; ch < 3; ++ch) colour[i][ch] = std::clamp(channels[ch], 0, 255);
  }
  std::int64_t area2 =
      (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  if (area2 == 0) return;
  if (area2 < 0) {
    std::swap(p[1], p[2]);
    std::swap(colour[1], colour[2]);
    area2 = -area2;
  }

  // The pixels of the bounding box that lie on the grid.
  const std::int64_t left = std::max<std::int64_t>(0, std::min({p[0].x, p[1].x, p[2].x}));
  const std::int64_t right = std::min(kLastColumn, std::max({p[0].x, p[1].x, p[2].x}));
  const std::int64_t top = std::max<std::int64_t>(0, std::min({p[0].y, p[1].y, p[2].y}));
  const std::int64_t bottom = std::min(kLastRow, std::max({p[0].y, p[1].y, p[2].y}));
  if (left > right || top > bottom) return;

  // Edge i lies opposite corner i, so E_i / area2 is corner i's barycentric weight.
  const Edge edges[3] = {MakeEdge(p[1], p[2]), MakeEdge(p[2], p[0]), MakeEdge(p[0], p[1])};

  // Per channel, M = 2 (E_0 c_0 + E_1 c_1 + E_2 c_2) + area2 = mx x + my y + mc, and the pixel's
  // value floor(M / (2 area2)) is the blended value rounded half up. M stays below 511 area2,
  // which the coordinate limit keeps below 2^31. The a and b of the three edges each sum to 0,
  // and at corner 0, M = (2 c_0 + 1) area2.
  std::int64_t mx[3], my[3], mc[3];
  for (int ch = 0; ch < 3; ++ch) {
    const std::int64_t d1 = colour[1][ch] - colour[0][ch], d2 = colour[2][ch] - colour[0][ch];
    mx[ch] = 2 * (edges[1].a * d1 + edges[2].a * d2);
    my[ch] = 2 * (edges[1].b * d1 + edges[2].b * d2);
    mc[ch] = (2 * colour[0][ch] + 1) * area2 - mx[ch] * p[0].x - my[ch] * p[0].y;
  }
  const ShiftDivider divider(2 * area2);
  auto paint = [&](std::uint8_t* out, const std::int64_t m[3]) {
    for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<std::uint8_t>(divider.Divide(m[ch]));
  };

  const std::int64_t rowEnd = std::min(right, kLastColumn - 1);
  // Both walk down the rows from the bounding box's left end: E + bias per edge, M per channel.
  std::int64_t rowCovered[3], rowM[3];
  for (int i = 0; i < 3; ++i) {
    rowCovered[i] = edges[i].a * left + edges[i].b * top + edges[i].c + edges[i].Bias(false, false);
  }
  for (int ch = 0; ch < 3; ++ch) rowM[ch] = mx[ch] * left + my[ch] * top + mc[ch];
  for (std::int64_t y = top; y <= bottom; ++y) {
    const bool lastRow = y == kLastRow;
    if (lastRow) {
      for (int i = 0; i < 3; ++i)
        rowCovered[i] += edges[i].Bias(true, false) - edges[i].Bias(false, false);
    }
    std::int64_t covered[3] = {rowCovered[0], rowCovered[1], rowCovered[2]};
    std::int64_t m[3] = {rowM[0], rowM[1], rowM[2]};
    for (int i = 0; i < 3; ++i) rowCovered[i] += edges[i].b;
    for (int ch = 0; ch < 3; ++ch) rowM[ch] += my[ch];
    // Every pixel of the row is computed and only covered ones are kept: on the small triangles of
    // a dense mesh this is faster than a branch that keeps guessing wrong.
    std::uint8_t* out = image->Pixel(static_cast<int>(left), static_cast<int>(y));
    std::int32_t* owner = kOwners ? owners + RgbImage::kWidth * y + left : nullptr;
    for (std::int64_t x = left; x <= rowEnd; ++x, out += 3) {
      const bool inside = (covered[0] | covered[1] | covered[2]) >= 0;
      for (int ch = 0; ch < 3; ++ch) {
        const auto value = static_cast<std::uint8_t>(divider.Divide(m[ch]));
        out[ch] = inside ? value : out[ch];
        m[ch] += mx[ch];
      }
      if constexpr (kOwners) {
        *owner = inside ? face : *owner;
        ++owner;
      }
      for (int i = 0; i < 3; ++i) covered[i] += edges[i].a;
    }
    // The last column, with its own rule for centres on an edge.
    if (right == kLastColumn) {
      bool inside = true;
      for (const Edge& e : edges) {
        inside = inside && e.a * kLastColumn + e.b * y + e.c + e.Bias(lastRow, true) >= 0;
      }
      if (inside) {
        for (int ch = 0; ch < 3; ++ch) m[ch] = mx[ch] * kLastColumn + my[ch] * y + mc[ch];
        paint(image->Pixel(kLastColumn, static_cast<int>(y)), m);
        if constexpr (kOwners) owners[RgbImage::kWidth * y + kLastColumn] = face;
      }
    }
  }
}

template <bool kOwners>
void DrawMesh(std::span<const PlainVertex> vertices, std::span<const PlainFace> faces,
              RgbImage* image, std::int32_t* owners) {
  std::fill(image->rgb.begin(), image->rgb.end(), std::uint8_t{0});
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const PlainVertex* corners[3];
    bool drawable = true;
    for (int i = 0; i < 3; ++i) {
      const std::int32_t k = faces[f].corners[i];
      drawable = drawable && k >= 0 && static_cast<std::size_t>(k) < vertices.size() &&
                 Drawable(vertices[static_cast<std::size_t>(k)]);
      if (drawable) corners[i] = &vertices[static_cast<std::size_t>(k)];
    }
    if (drawable) DrawTriangle<kOwners>(corners, image, static_cast<std::int32_t>(f), owners);
  }
}

// RenderMesh with owners, as before.
void RenderMesh(std::span<const PlainVertex> vertices, std::span<const PlainFace> faces,
                RgbImage* image, std::vector<std::int32_t>* owners) {
  owners->assign(std::size_t{RgbImage::kWidth} * RgbImage::kHeight, -1);
  DrawMesh<true>(vertices, faces, image, owners->data());
}

}  // namespace
}  // namespace skyloom::former
