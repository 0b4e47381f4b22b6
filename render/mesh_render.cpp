// Scan conversion of the mesh's triangles with exact integer edge functions and colour sums.
#include "render/mesh_render.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace skyloom {
namespace {

struct Point {
  std::int64_t x, y;
};

// E(x, y) = a x + b y + c: twice the signed area of the triangle (from, to, (x, y)), positive on
// the side where the triangle lies when it winds with a positive area.
struct Edge {
  std::int64_t a, b, c;
  // 0 where a pixel centre on the edge belongs to the triangle, -1 where it does not: a pixel is
  // covered when E + bias >= 0. Indexed [pixel in the last row][pixel in the last column].
  std::int64_t bias[2][2];
};

// Which pixel centres on an edge a triangle takes: those whose centre, nudged by a tiny step
// (sx e, sy e^2), moves inside. Elsewhere the step is (+e, +e^2), the top-left rule: the inside
// lies to the right of an edge going up (dy < 0), or below an edge going right along a row. In the
// last column the step goes left (sx = -1), in the last row up (sy = -1), so that it stays on the
// grid and a mesh over the whole grid paints those pixels too.
std::int64_t Bias(std::int64_t dx, std::int64_t dy, int sx, int sy) {
  const bool inside = dy != 0 ? -dy * sx > 0 : dx * sy > 0;
  return inside ? 0 : -1;
}

Edge MakeEdge(Point from, Point to) {
  const std::int64_t dx = to.x - from.x;
  const std::int64_t dy = to.y - from.y;
  Edge edge;
  edge.a = -dy;
  edge.b = dx;
  edge.c = dy * from.x - dx * from.y;
  for (int lastRow = 0; lastRow < 2; ++lastRow) {
    for (int lastColumn = 0; lastColumn < 2; ++lastColumn) {
      edge.bias[lastRow][lastColumn] = Bias(dx, dy, lastColumn ? -1 : 1, lastRow ? -1 : 1);
    }
  }
  return edge;
}

// floor(m / d) for 0 <= m < 2^53 and d > 0: a multiplication by the rounded inverse, then one
// correction step, since the product may miss the exact quotient by one either way.
class ExactDivider {
 public:
  explicit ExactDivider(std::int64_t d) : d_(d), inverse_(1.0 / static_cast<double>(d)) {}
  std::int64_t Divide(std::int64_t m) const {
    std::int64_t q = static_cast<std::int64_t>(static_cast<double>(m) * inverse_);
    if (q * d_ > m) {
      --q;
    } else if ((q + 1) * d_ <= m) {
      ++q;
    }
    return q;
  }

 private:
  std::int64_t d_;
  double inverse_;
};

bool Drawable(const PlainVertex& vertex) {
  return std::abs(vertex.x) < kRenderCoordinateLimit && std::abs(vertex.y) < kRenderCoordinateLimit;
}

void DrawTriangle(const PlainVertex* corners[3], RgbImage* image) {
  Point p[3];
  std::int64_t colour[3][3];  // [corner][channel], clamped to 0..255
  for (int i = 0; i < 3; ++i) {
    p[i] = {corners[i]->x, corners[i]->y};
    const std::int32_t channels[3] = {corners[i]->red, corners[i]->green, corners[i]->blue};
    for (int ch = 0; ch < 3; ++ch) colour[i][ch] = std::clamp(channels[ch], 0, 255);
  }
  std::int64_t area2 = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  if (area2 == 0) return;
  if (area2 < 0) {
    std::swap(p[1], p[2]);
    std::swap(colour[1], colour[2]);
    area2 = -area2;
  }

  // The pixels of the bounding box that lie on the grid.
  const std::int64_t left = std::max<std::int64_t>(0, std::min({p[0].x, p[1].x, p[2].x}));
  const std::int64_t right = std::min<std::int64_t>(RgbImage::kWidth - 1, std::max({p[0].x, p[1].x, p[2].x}));
  const std::int64_t top = std::max<std::int64_t>(0, std::min({p[0].y, p[1].y, p[2].y}));
  const std::int64_t bottom = std::min<std::int64_t>(RgbImage::kHeight - 1, std::max({p[0].y, p[1].y, p[2].y}));
  if (left > right || top > bottom) return;

  // Edge i lies opposite corner i, so E_i / area2 is corner i's barycentric weight.
  const Edge edges[3] = {MakeEdge(p[1], p[2]), MakeEdge(p[2], p[0]), MakeEdge(p[0], p[1])};

  // Per channel, M = 2 (E_0 c_0 + E_1 c_1 + E_2 c_2) + area2 = mx x + my y + mc, and the pixel's
  // value floor(M / (2 area2)) is the blended value rounded half up.
  std::int64_t mx[3], my[3], mc[3];
  for (int ch = 0; ch < 3; ++ch) {
    mx[ch] = my[ch] = 0;
    mc[ch] = area2;
    for (int i = 0; i < 3; ++i) {
      mx[ch] += 2 * edges[i].a * colour[i][ch];
      my[ch] += 2 * edges[i].b * colour[i][ch];
      mc[ch] += 2 * edges[i].c * colour[i][ch];
    }
  }
  const ExactDivider divider(2 * area2);

  auto paint = [&](std::uint8_t* out, const std::int64_t m[3]) {
    for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<std::uint8_t>(divider.Divide(m[ch]));
  };
  constexpr std::int64_t kLastColumn = RgbImage::kWidth - 1;
  constexpr std::int64_t kLastRow = RgbImage::kHeight - 1;
  const std::int64_t rowEnd = std::min(right, kLastColumn - 1);
  for (std::int64_t y = top; y <= bottom; ++y) {
    const int lastRow = y == kLastRow;
    std::int64_t covered[3];
    for (int i = 0; i < 3; ++i) {
      covered[i] = edges[i].a * left + edges[i].b * y + edges[i].c + edges[i].bias[lastRow][0];
    }
    std::int64_t m[3];
    for (int ch = 0; ch < 3; ++ch) m[ch] = mx[ch] * left + my[ch] * y + mc[ch];
    std::uint8_t* out = image->Pixel(static_cast<int>(left), static_cast<int>(y));
    bool entered = false;
    for (std::int64_t x = left; x <= rowEnd; ++x, out += 3) {
      if ((covered[0] | covered[1] | covered[2]) >= 0) {
        paint(out, m);
        entered = true;
      } else if (entered) {
        break;  // a triangle meets a row in one run of pixels
      }
      for (int i = 0; i < 3; ++i) covered[i] += edges[i].a;
      for (int ch = 0; ch < 3; ++ch) m[ch] += mx[ch];
    }
    // The last column, with its own rule for centres on an edge.
    if (right == kLastColumn) {
      bool inside = true;
      for (int i = 0; i < 3; ++i) {
        inside = inside && edges[i].a * kLastColumn + edges[i].b * y + edges[i].c +
                                   edges[i].bias[lastRow][1] >= 0;
      }
      if (inside) {
        for (int ch = 0; ch < 3; ++ch) m[ch] = mx[ch] * kLastColumn + my[ch] * y + mc[ch];
        paint(image->Pixel(static_cast<int>(kLastColumn), static_cast<int>(y)), m);
      }
    }
  }
}

}  // namespace

void RenderMesh(std::span<const PlainVertex> vertices, std::span<const PlainFace> faces,
                RgbImage* image) {
  std::fill(image->rgb.begin(), image->rgb.end(), std::uint8_t{0});
  for (const PlainFace& face : faces) {
    const PlainVertex* corners[3];
    bool drawable = true;
    for (int i = 0; i < 3; ++i) {
      const std::int32_t k = face.corners[i];
      drawable = drawable && k >= 0 && static_cast<std::size_t>(k) < vertices.size() &&
                 Drawable(vertices[static_cast<std::size_t>(k)]);
      if (drawable) corners[i] = &vertices[static_cast<std::size_t>(k)];
    }
    if (drawable) DrawTriangle(corners, image);
  }
}

}  // namespace skyloom
