// Times rendering a full-size mesh (30000 vertices) and measuring it against its picture.
#include <benchmark/benchmark.h>

#include <random>

#include "mesh/plain_mesh.h"
#include "render/image_error.h"
#include "render/mesh_render.h"

namespace skyloom {
namespace {

constexpr int kColumns = 200;
constexpr int kRows = 150;  // 200 x 150 = 30000 vertices, 2 x 199 x 149 = 59302 faces

// A triangulation of the whole picture: a grid of vertices (cells of 3 or 4 units), each cell cut
// along a random diagonal, so the faces come in both shapes and windings; colours a ramp with
// noise. A mesh of the mesher's has the same counts, with large and small faces mixed.
const PlainMesh& FullMesh() {
  static const PlainMesh mesh = [] {
    std::mt19937 random(1);
    std::uniform_int_distribution noise(0, 40);
    PlainMesh built;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const int x = c * 639 / (kColumns - 1), y = r * 479 / (kRows - 1);
        built.vertices.push_back({x, y, x * 215 / 639 + noise(random),
                                  y * 215 / 479 + noise(random), 128 + noise(random)});
      }
    }
    for (int r = 0; r + 1 < kRows; ++r) {
      for (int c = 0; c + 1 < kColumns; ++c) {
        const int a = r * kColumns + c, b = a + 1, d = a + kColumns, e = d + 1;
        if (random() % 2 == 0) {
          built.faces.push_back({{a, d, b}});
          built.faces.push_back({{b, d, e}});
        } else {
          built.faces.push_back({{a, e, b}});
          built.faces.push_back({{a, d, e}});
        }
      }
    }
    return built;
  }();
  return mesh;
}

const RgbImage& Picture() {
  static const RgbImage picture = [] {
    RgbImage image;
    for (int y = 0; y < RgbImage::kHeight; ++y)
      for (int x = 0; x < RgbImage::kWidth; ++x) {
        std::uint8_t* p = image.Pixel(x, y);
        p[0] = static_cast<std::uint8_t>(x * 235 / 639 + (x * y) % 17);
        p[1] = static_cast<std::uint8_t>(y * 235 / 479 + (x + y) % 13);
        p[2] = static_cast<std::uint8_t>(128 + (x ^ y) % 40);
      }
    return image;
  }();
  return picture;
}

// What the window and skyloom-batch do after every mesh: render it, then its error figures.
void RenderAndPsnr(benchmark::State& state) {
  RgbImage render;
  ErrorFigures figures;
  for (auto _ : state) {
    RenderMesh(FullMesh(), &render);
    figures = MeasureError(render, Picture());
    benchmark::DoNotOptimize(figures);
  }
  state.counters["vertices"] = static_cast<double>(FullMesh().vertices.size());
  state.counters["faces"] = static_cast<double>(FullMesh().faces.size());
  state.counters["psnr_dB"] = figures.psnr;
}

void Render(benchmark::State& state) {
  RgbImage render;
  for (auto _ : state) {
    RenderMesh(FullMesh(), &render);
    benchmark::DoNotOptimize(render.rgb.data());
  }
}

void Psnr(benchmark::State& state) {
  RgbImage render;
  RenderMesh(FullMesh(), &render);
  for (auto _ : state) benchmark::DoNotOptimize(MeasureError(render, Picture()));
}

void HeatMap(benchmark::State& state) {
  RgbImage render;
  RenderMesh(FullMesh(), &render);
  for (auto _ : state) benchmark::DoNotOptimize(ErrorHeatMap(render, Picture()).rgb.data());
}

// The machines are shared: the median of several repetitions is the figure to read.
BENCHMARK(RenderAndPsnr)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(Render)->Unit(benchmark::kMillisecond);
BENCHMARK(Psnr)->Unit(benchmark::kMillisecond);
BENCHMARK(HeatMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skyloom

BENCHMARK_MAIN();
