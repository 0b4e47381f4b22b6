// Times the software drawing of the sphere at 30000 vertices: the view skyloom-batch writes for
// --game-view, the panorama, and the seam and pole figures of a render.
#include <benchmark/benchmark.h>

#include "bench/sphere/bench_mesh.h"
#include "render/mesh_render.h"
#include "sphere/panorama.h"
#include "sphere/seam_poles.h"
#include "sphere/sphere_view.h"

namespace skyloom {
namespace {

const PlainMesh& Mesh() {
  static const PlainMesh mesh = FullSizeMesh();
  return mesh;
}

// Facing the middle, the seam, and the top pole, at the default size and field of view.
void SoftwareView(benchmark::State& state) {
  const Look looks[] = {{0, 0, 90}, {180, 0, 90}, {0, 90, 90}};
  const ViewCamera camera = MakeViewCamera(looks[state.range(0)], 800, 600);
  for (auto _ : state) benchmark::DoNotOptimize(RenderView(Mesh(), camera)->rgb.data());
}

void Panorama(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RenderPanorama(Mesh())->rgb.data());
}

void SeamAndPoleFigures(benchmark::State& state) {
  RgbImage render;
  RenderMesh(Mesh(), &render);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MeasureSeam(render));
    benchmark::DoNotOptimize(MeasurePoles(render));
  }
}

BENCHMARK(SoftwareView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Panorama)->Unit(benchmark::kMillisecond);
BENCHMARK(SeamAndPoleFigures)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skyloom

BENCHMARK_MAIN();
