// Mesher benchmarks: meshing time and quality on the nebula and noise maps at 1000, 8000 and
// 30000 vertices; the whole terra process as Skyloom starts it; its peak memory for any target.
//
// `terra_bench --write-maps FOLDER` writes the maps as nebula.pgm and noise.pgm (P5) instead,
// for the comparison script.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/terra/bench_maps.h"
#include "terra/mesh_error.h"
#include "terra/mesher.h"

namespace {

using skyloom::HeightMap;

const HeightMap& Nebula() {
  static const HeightMap map = skyloom::bench::NebulaMap();
  return map;
}

const HeightMap& Noise() {
  static const HeightMap map = skyloom::bench::NoiseMap();
  return map;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Meshing alone: from the four corners to the target, the map already in memory.
void MeshMap(benchmark::State& state, const HeightMap& map) {
  const std::int64_t target = state.range(0);
  std::size_t vertices = 0, triangles = 0;
  for (auto _ : state) {
    skyloom::Mesher mesher(map);
    mesher.Run(target, 0.0);
    vertices = mesher.vertices().size();
    triangles = mesher.triangles().size() / 3;
    benchmark::DoNotOptimize(mesher.vertices().data());
  }
  skyloom::Mesher mesher(map);
  mesher.Run(target, 0.0);
  const skyloom::MeshError error =
      skyloom::MeasureMeshError(map, mesher.vertices(), mesher.triangles());
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["max_error"] = error.largest;
  state.counters["rms_error"] = error.rms;
}

// Runs terra in `folder` with `arguments`; returns its peak resident memory in MiB.
double RunTerra(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  const std::string program = std::string(SKYLOOM_BIN_DIR) + "/terra";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss / 1024.0;  // ru_maxrss is in KiB
}

// Runs terra on `mapBytes` written as `input` in a scratch folder, reporting its peak memory.
void TimeTerraProcess(benchmark::State& state, const std::string& mapBytes, const char* input,
                      const char* output) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("terra-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  WriteFile(folder / input, mapBytes);
  const std::vector<std::string> arguments = {
      "-p", std::to_string(state.range(0)), "-o", output, "obj", input};
  double memory = 0;
  for (auto _ : state) {
    memory = RunTerra(folder, arguments);
    if (memory < 0) state.SkipWithError("terra failed");
  }
  state.counters["peak_MiB"] = memory;
  std::filesystem::remove_all(folder);
}

// The whole process as Skyloom starts it: read the 640 x 480 P2 map, mesh, write temp.obj.
void WholeProcess(benchmark::State& state, const HeightMap& map) {
  TimeTerraProcess(state, skyloom::bench::SkyloomPgm(map), "temp.pgm", "temp.obj");
}

// Peak memory of the process for the largest target: every grid point a vertex.
void PeakMemory(benchmark::State& state, const HeightMap& map) {
  TimeTerraProcess(state, skyloom::bench::BinaryPgm(map), "map.pgm", "out.obj");
}

// Other processes share the machine; the fastest of several runs shows the program's own cost.
double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-maps") {
    WriteFile(std::filesystem::path(argv[2]) / "nebula.pgm", skyloom::bench::BinaryPgm(Nebula()));
    WriteFile(std::filesystem::path(argv[2]) / "noise.pgm", skyloom::bench::BinaryPgm(Noise()));
    return 0;
  }
  for (const std::int64_t vertices : {1000, 8000, 30000}) {
    benchmark::RegisterBenchmark("Mesh/nebula", [](benchmark::State& s) { MeshMap(s, Nebula()); })
        ->Arg(vertices)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Mesh/noise", [](benchmark::State& s) { MeshMap(s, Noise()); })
        ->Arg(vertices)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("TerraProcess/nebula",
                               [](benchmark::State& s) { WholeProcess(s, Nebula()); })
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(5)
      ->ComputeStatistics("min", Fastest)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("TerraProcess/noise",
                               [](benchmark::State& s) { WholeProcess(s, Noise()); })
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(5)
      ->ComputeStatistics("min", Fastest)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("PeakMemory/nebula",
                               [](benchmark::State& s) { PeakMemory(s, Nebula()); })
      ->Arg(640 * 480)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("PeakMemory/noise",
                               [](benchmark::State& s) { PeakMemory(s, Noise()); })
      ->Arg(640 * 480)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
