// Fills the mesh's triangles along the triangle walk, with exact integer colour sums.
#include "render/mesh_render.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "render/triangle_walk.h"

namespace skyloom {
namespace {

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
  const TriangleWalk walk(*corners[0], *corners[1], *corners[2]);
  const std::int64_t area2 = walk.DoubleArea();
  if (area2 == 0) return;
  std::int64_t colour[3][3];  // [corner][channel], clamped to 0..255
  for (int i = 0; i < 3; ++i) {
    const std::int32_t channels[3] = {corners[i]->red, corners[i]->green, corners[i]->blue};
    for (int ch = 0; ch < 3; ++ch) colour[i][ch] = std::clamp(channels[ch], 0, 255);
  }

  // Per channel, M = 2 (E_0 c_0 + E_1 c_1 + E_2 c_2) + area2 = mx x + my y + mc, and the pixel's
  // value floor(M / (2 area2)) is the blended value rounded half up. M stays below 511 area2,
  // which the coordinate limit keeps below 2^31. The a and b of the three edges each sum to 0,
  // and at corner 0, M = (2 c_0 + 1) area2.
  std::int64_t mx[3], my[3], mc[3];
  for (int ch = 0; ch < 3; ++ch) {
    const std::int64_t d1 = colour[1][ch] - colour[0][ch], d2 = colour[2][ch] - colour[0][ch];
    mx[ch] = 2 * (walk.Edge(1).a * d1 + walk.Edge(2).a * d2);
    my[ch] = 2 * (walk.Edge(1).b * d1 + walk.Edge(2).b * d2);
    mc[ch] = (2 * colour[0][ch] + 1) * area2 - mx[ch] * corners[0]->x - my[ch] * corners[0]->y;
  }
  const ShiftDivider divider(2 * area2);

  walk.ForEachSpan(Coverage::kTopLeft, [&](const PixelSpan& span) {
    std::int64_t m[3];
    for (int ch = 0; ch < 3; ++ch) m[ch] = mx[ch] * span.left + my[ch] * span.y + mc[ch];
    std::uint8_t* out = image->Pixel(span.left, span.y);
    for (int x = span.left; x <= span.right; ++x, out += 3) {
      for (int ch = 0; ch < 3; ++ch) {
        out[ch] = static_cast<std::uint8_t>(divider.Divide(m[ch]));
        m[ch] += mx[ch];
      }
    }
    if constexpr (kOwners) {
      std::int32_t* row = owners + std::size_t{RgbImage::kWidth} * span.y;
      std::fill(row + span.left, row + span.right + 1, face);
    }
  });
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

}  // namespace

void RenderMesh(std::span<const PlainVertex> vertices, std::span<const PlainFace> faces,
                RgbImage* image) {
  DrawMesh<false>(vertices, faces, image, nullptr);
}

void RenderMesh(std::span<const PlainVertex> vertices, std::span<const PlainFace> faces,
                RgbImage* image, std::vector<std::int32_t>* owners) {
  owners->assign(std::size_t{RgbImage::kWidth} * RgbImage::kHeight, -1);
  DrawMesh<true>(vertices, faces, image, owners->data());
}

}  // namespace skyloom
