// Fuzz target: the temp.obj reader either refuses the file whole (no mesh, a message) or fills the
// tables with a mesh whose counts fit them and whose every face corner names a vertex read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "mesh/mesh_reader.h"
#include "mesh/mesh_tables.h"

namespace {

// A folder of its own for each input's temp.obj, removed as soon as the input is read, so that a
// fuzzer stopped between inputs leaves none behind.
class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mesh-reader-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
  }
  ~WorkFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyloom;
  const WorkFolder folder;
  {
    std::ofstream file(folder.path() / "temp.obj", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(file.good());
  }
  const Status status = ReadMeshFile(folder.path());
  const MeshTables& mesh = Mesh();
  if (!status.ok()) {
    FUZZ_CHECK(!status.message().empty());
    FUZZ_CHECK(mesh.vertexCount == 0 && mesh.faceCount == 0);
    return 0;
  }
  FUZZ_CHECK(mesh.vertexCount >= 0 && mesh.vertexCount <= kMaxVertices);
  FUZZ_CHECK(mesh.faceCount >= 0 && mesh.faceCount <= kMaxFaces);
  FUZZ_CHECK(TokenList.tokenCount >= 0 && TokenList.tokenCount <= kTokenCapacity);
  for (int k = 1; k <= mesh.vertexCount; ++k) {
    for (const int channel : {kChannelX, kChannelY}) {
      FUZZ_CHECK(mesh.VertexTable[k][channel] >= INT16_MIN &&
                 mesh.VertexTable[k][channel] <= INT16_MAX);
    }
  }
  for (int j = 1; j <= mesh.faceCount; ++j) {
    for (const std::int32_t corner : mesh.FaceTable[j]) {
      FUZZ_CHECK(corner >= 1 && corner <= mesh.vertexCount);
    }
  }
  return 0;
}
