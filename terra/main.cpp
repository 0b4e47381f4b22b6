// terra: reads a grey height map (or a colour map), places vertices by greedy insertion and writes
// the mesh.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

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

// Lets the heap grow in 2 MiB pages. terra touches a few MiB of fresh memory (the map, its bytes
// for the search, the mesh), and each first touch of a 4 KiB page is a fault that costs far more
// than the work done on the page (tens of microseconds on the virtual machines it is measured on,
// a quarter of the run): with large pages that is a handful of faults instead of hundreds. The
// blocks that matter come from the heap (below 32 MiB they are not mapped apart), the heap grows
// in large steps and is not trimmed, and the part of it from the first 2 MiB boundary on, where
// the next blocks will lie, is marked for large pages. Where the system says no, nothing changes.
void UseLargePagesForTheHeap() {
#if defined(__linux__) && defined(__GLIBC__)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the C library takes
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
  // Where the next block would lie, and the boundary above it.
  void* probe = std::malloc(64);
  const auto next = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  const std::uintptr_t boundary = (next + kLargePage - 1) & ~(kLargePage - 1);
  // A block up to the boundary, kept for the whole run and never touched: every later block lies
  // above it. Taking it also grows the heap by the pad.
  static void* volatile below;
  below = std::malloc(boundary - next > 256 ? boundary - next - 128 : 64);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (below != nullptr && end > boundary)
    madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
#endif
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace skyloom;
  const auto start = std::chrono::steady_clock::now();
  UseLargePagesForTheHeap();

  // Options, then the height map; nothing is written before both are sound.
  CommandLine commandLine;
  if (Status s = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &commandLine);
      !s.ok())
    return Fail(s, kBadCommandLine);
  switch (commandLine.request) {
    case CommandLine::Request::kHelp:
      std::printf("%s\n%s", kUsage, kHelp);
      return 0;
    case CommandLine::Request::kVersion:
      std::printf("terra %s\n", SKYLOOM_VERSION);
      return 0;
    case CommandLine::Request::kMesh:
      break;
  }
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
