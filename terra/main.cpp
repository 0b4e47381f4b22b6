// terra: reads a grey height map (or a colour map), places vertices by greedy insertion and writes
// the mesh.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "terra/command_line.h"
#include "terra/height_map.h"
#include "terra/mesh_error.h"
#include "terra/mesher.h"
#include "terra/obj_writer.h"
#include "terra/vertex_count.h"

namespace {

// Exit statuses: 0 success, 1 bad input or a file that could not be written, 2 bad command line.
constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

int Fail(const skyloom::Status& status, int exitStatus) {
  std::fprintf(stderr, "terra: %s\n", status.message().c_str());
  return exitStatus;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace skyloom;
  const auto start = std::chrono::steady_clock::now();

  // Options, then the height map; nothing is written before both are sound.
  CommandLine commandLine;
  if (Status s = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &commandLine);
      !s.ok())
    return Fail(s, kBadCommandLine);
  HeightMap map;
  if (Status s = ReadHeightMap(commandLine.input, &map); !s.ok()) return Fail(s, kFailed);

  // Mesh.
  const auto meshStart = std::chrono::steady_clock::now();
  Mesher mesher(map);
  mesher.Run(VertexTarget(commandLine.points, map.pointCount()), commandLine.maxError);
  mesher.FlipToLowerError(kColorFlipPasses);
  const double meshMilliseconds = MillisecondsSince(meshStart);

  // Write every output.
  for (const std::string& output : commandLine.outputs) {
    if (Status s = WriteObjFile(output, map, mesher.vertices(), mesher.triangles()); !s.ok())
      return Fail(s, kFailed);
  }

  if (commandLine.stats) {
    const double totalMilliseconds = MillisecondsSince(start);
    const MeshError error = MeasureMeshError(map, mesher.vertices(), mesher.triangles());
    std::printf(
        "vertices %zu triangles %zu largest-error %.6g rms-error %.6g "
        "mesh-ms %.3f total-ms %.3f\n",
        mesher.vertices().size(), mesher.triangles().size() / 3, error.largest, error.rms,
        meshMilliseconds, totalMilliseconds);
  }
  return 0;
}
