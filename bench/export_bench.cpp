// Speed of the height-map export: sampling the preview raster of a 640 x 480 picture and
// writing temp.pgm, as Generate BTG runs it.
#include <benchmark/benchmark.h>

#include <QImage>
#include <filesystem>
#include <random>

#include "mesh/height_map.h"
#include "platform/preview_raster.h"

namespace skyloom {
namespace {

// Random colours: every grey level from 0 to 255 occurs, so the file has its typical size.
QImage NoisePicture() {
  QImage picture(640, 480, QImage::Format_RGB32);
  std::mt19937 random(7);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, random() | 0xFF000000u);
  }
  return picture;
}

void BM_ExportHeightMap(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "skyloom-export-bench";
  std::filesystem::create_directories(folder);
  const PreviewRaster raster(NoisePicture());
  int progressCalls = 0;
  const ExportProgress progress{
      .setProgressBar1 = [&](int) { ++progressCalls; },
      .setProgressBar2 = [&](int) { ++progressCalls; },
      .repaintPreview = [] {},
      .runEvents = [] {},
  };
  for (auto _ : state) {
    if (!ExportHeightMap(raster, folder, progress).ok()) state.SkipWithError("export failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder / "temp.pgm"));
  benchmark::DoNotOptimize(progressCalls);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ExportHeightMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skyloom

BENCHMARK_MAIN();
