// Best quality's moved vertices carried all the way into the BTG file: the saved file, decoded and
// rendered here without the program's reader or renderer, gives the render and the PSNR that the
// window and the batch show, and Open BTG reads the same mesh back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "mesh/color_map.h"
#include "mesh/mesh_reader.h"
#include "mesh/mesh_tables.h"
#include "pipeline/btg_files.h"
#include "pipeline/mesh_views.h"
#include "tests/quality/quality_test_support.h"

namespace skyloom {
namespace {

constexpr std::int64_t kLastColumn = RgbImage::kWidth - 1;
constexpr std::int64_t kLastRow = RgbImage::kHeight - 1;

struct FileVertex {
  double x, y;
  std::int32_t rgb[3];
};
struct FileMesh {
  std::vector<FileVertex> vertices;
  std::vector<std::array<std::int32_t, 3>> polygons;
};

template <typename T>
T Field(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);  // the test host is little-endian
  return value;
}

// The vertex and polygon records as the file's layout places them: the header's counts at 4 and
// 12, 40-byte vertex records from 88 (x and y float64, red, green, blue int32), then 16-byte
// polygon records (three int32 corners).
FileMesh Decode(const std::string& bytes) {
  FileMesh mesh;
  const auto vertexCount = Field<std::int32_t>(bytes, 4);
  const auto polygonCount = Field<std::int32_t>(bytes, 12);
  EXPECT_EQ(bytes.size(), 140u + 40u * vertexCount + 16u * polygonCount);
  for (std::int32_t v = 0; v < vertexCount; ++v) {
    const std::size_t at = 88 + 40 * static_cast<std::size_t>(v);
    mesh.vertices.push_back(
        {Field<double>(bytes, at),
         Field<double>(bytes, at + 8),
         {Field<std::int32_t>(bytes, at + 16), Field<std::int32_t>(bytes, at + 20),
          Field<std::int32_t>(bytes, at + 24)}});
  }
  for (std::int32_t p = 0; p < polygonCount; ++p) {
    const std::size_t at = 88 + 40 * static_cast<std::size_t>(vertexCount) + 16 * p;
    mesh.polygons.push_back({Field<std::int32_t>(bytes, at), Field<std::int32_t>(bytes, at + 4),
                             Field<std::int32_t>(bytes, at + 8)});
  }
  return mesh;
}

// The game's shading pixel by pixel: a pixel centre belongs to a triangle when it lies inside, or
// on an edge that a tiny nudge (+e, +e^2), (-e, ..) in the last column and (.., -e^2) in the last
// row, carries inside; its colour is the corners' blend at the centre, rounded half up.
RgbImage Shade(const FileMesh& mesh) {
  RgbImage image;
  for (const auto& polygon : mesh.polygons) {
    std::int64_t px[3], py[3];
    for (int k = 0; k < 3; ++k) {
      px[k] = static_cast<std::int64_t>(mesh.vertices[polygon[k]].x);
      py[k] = static_cast<std::int64_t>(mesh.vertices[polygon[k]].y);
      EXPECT_EQ(static_cast<double>(px[k]), mesh.vertices[polygon[k]].x);
      EXPECT_EQ(static_cast<double>(py[k]), mesh.vertices[polygon[k]].y);
    }
    const std::int64_t area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
    if (area == 0) continue;
    const std::int64_t sign = area > 0 ? 1 : -1;
    const auto [left, right] = std::minmax({px[0], px[1], px[2]});
    const auto [top, bottom] = std::minmax({py[0], py[1], py[2]});
    for (std::int64_t y = std::max<std::int64_t>(top, 0); y <= std::min(bottom, kLastRow); ++y) {
      for (std::int64_t x = std::max<std::int64_t>(left, 0); x <= std::min(right, kLastColumn);
           ++x) {
        const std::int64_t sx = x == kLastColumn ? -1 : 1, sy = y == kLastRow ? -1 : 1;
        std::int64_t weight[3];
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
          // Twice the area of (x, y) with the edge facing corner k, positive inside.
          const int i = (k + 1) % 3, j = (k + 2) % 3;
          const std::int64_t a = -sign * (py[j] - py[i]), b = sign * (px[j] - px[i]);
          weight[k] = a * (x - px[i]) + b * (y - py[i]);
          inside = weight[k] > 0 || (weight[k] == 0 && (a * sx > 0 || (a == 0 && b * sy > 0)));
        }
        if (!inside) continue;
        for (int ch = 0; ch < 3; ++ch) {
          std::int64_t sum = 0;
          for (int k = 0; k < 3; ++k) sum += weight[k] * mesh.vertices[polygon[k]].rgb[ch];
          image.Pixel(static_cast<int>(x), static_cast<int>(y))[ch] =
              static_cast<std::uint8_t>((2 * sum + sign * area) / (2 * sign * area));
        }
      }
    }
  }
  return image;
}

TEST(BestBtg, TheSavedFileRendersAsBothProgramsShowIt) {
  const PreviewRaster raster = testing::BuiltInPicture("poor.png");
  const RgbImage picture = SampleGridPicture(raster);
  testing::RealPipeline pipeline;
  constexpr int kTarget = 700;
  const PlainMesh tables = pipeline.Generate(raster, kTarget, MeshQuality::kBest);
  const MeshFigures shown = MeasureMesh(tables, &picture);

  const std::filesystem::path file = pipeline.folder() / "best.btg";
  ASSERT_TRUE(SaveBtgFile(file).ok());
  const FileMesh saved = Decode(pipeline.folder().Read("best.btg"));
  ASSERT_EQ(saved.vertices.size(), tables.vertices.size());
  ASSERT_EQ(saved.polygons.size(), tables.faces.size());

  // The vertices are where the relocation put them, not where terra left them in temp.obj.
  ASSERT_TRUE(ReadMeshFile(pipeline.folder().path()).ok());
  const PlainMesh meshed = CopyMeshTables();
  ASSERT_EQ(meshed.vertices.size(), saved.vertices.size());
  std::size_t moved = 0;
  for (std::size_t v = 0; v < saved.vertices.size(); ++v) {
    moved +=
        saved.vertices[v].x != meshed.vertices[v].x || saved.vertices[v].y != meshed.vertices[v].y;
  }
  EXPECT_GT(moved, saved.vertices.size() / 10);

  const RgbImage shaded = Shade(saved);
  EXPECT_TRUE(shaded == shown.render);
  double squares = 0;
  for (std::size_t i = 0; i < shaded.rgb.size(); ++i) {
    const double d = static_cast<double>(shaded.rgb[i]) - picture.rgb[i];
    squares += d * d;
  }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / shaded.rgb.size()));
  EXPECT_NEAR(psnr, shown.error.psnr, 1e-9);

  // Open BTG reads the same mesh back.
  BtgContents contents;
  ASSERT_TRUE(OpenBtgFile(file, &contents).ok());
  EXPECT_TRUE(CopyMeshTables() == tables);
}

}  // namespace
}  // namespace skyloom
