// Times the steps after the mesher on a full-size mesh: reading temp.obj (30000 vertices,
// about 60000 faces), colouring, culling and writing the BTG file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "btg/btg_writer.h"
#include "mesh/coloring.h"
#include "mesh/grid.h"
#include "mesh/mesh_reader.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/table_coloring.h"
#include "platform/safe_save.h"

namespace skyloom {
namespace {

constexpr int kColumns = 200;
constexpr int kRows = 150;  // 200 x 150 = 30000 vertices, 2 x 199 x 149 = 59302 faces

// A picture whose left half is black and right half a colour ramp, so culling has work to do.
class HalfBlackPicture : public ColorSource {
 public:
  ColorValue ColorAt(int twipX, int twipY) const override {
    const int x = (twipX - kPreviewLeft) / 10;
    const int y = (twipY - kPreviewTop) / 10;
    return x < kGridWidth / 2 ? 0 : MakeColorValue(x % 256, y % 256, 128);
  }
};

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "skyloom-bench-pipeline";
    std::filesystem::create_directories(path);
    std::ofstream out(path / "temp.obj", std::ios::binary);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        out << "v " << c * 639 / (kColumns - 1) << ' ' << r * 479 / (kRows - 1) << " 0\n";
    for (int r = 0; r + 1 < kRows; ++r)
      for (int c = 0; c + 1 < kColumns; ++c) {
        const int a = r * kColumns + c + 1, b = a + 1, d = a + kColumns, e = d + 1;
        out << "f " << a << ' ' << d << ' ' << b << "\nf " << b << ' ' << d << ' ' << e << '\n';
      }
    return path;
  }();
  return folder;
}

void Read(benchmark::State& state) {
  for (auto _ : state) {
    TokenList.tokenCount = 0;
    if (!ReadMeshFile(Folder()).ok()) state.SkipWithError("read failed");
  }
  state.counters["vertices"] = Mesh().vertexCount;
  state.counters["faces"] = Mesh().faceCount;
}

// Colouring and culling as the commands run them: the tables copied out, the rules, copied back.
void ColourAndCull(benchmark::State& state) {
  HalfBlackPicture picture;
  for (auto _ : state) {
    state.PauseTiming();
    ReadMeshFile(Folder());
    state.ResumeTiming();
    ColorAndCullTables(picture, MeshQuality::kStandard);
  }
  state.counters["faces left"] = Mesh().faceCount;
}

void Cull(benchmark::State& state) {
  PlainMesh coloured;
  ReadMeshFile(Folder());
  coloured = CopyMeshTables();
  ColorVertices(HalfBlackPicture(), &coloured);
  for (auto _ : state) {
    state.PauseTiming();
    PlainMesh mesh = coloured;
    state.ResumeTiming();
    CullBlackFaces(&mesh);
    benchmark::DoNotOptimize(mesh.faces.size());
  }
}

void Write(benchmark::State& state) {
  ReadMeshFile(Folder());
  ColorAndCullTables(HalfBlackPicture(), MeshQuality::kStandard);
  const PlainMesh mesh = CopyMeshTables();
  for (auto _ : state) {
    if (!WriteBtgFile(Folder() / "out.BTG", mesh, SystemOutputFiles()).ok())
      state.SkipWithError("write failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(Folder() / "out.BTG"));
}

BENCHMARK(Read)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourAndCull)->Unit(benchmark::kMillisecond);
BENCHMARK(Cull)->Unit(benchmark::kMillisecond);
BENCHMARK(Write)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skyloom

BENCHMARK_MAIN();
