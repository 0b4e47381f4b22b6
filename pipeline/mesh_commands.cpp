// Generate BTG and Redraw Mesh as pipelines of named steps.
#include "pipeline/mesh_commands.h"

#include <future>
#include <optional>
#include <utility>

#include "mesh/color_map.h"
#include "mesh/mesh_reader.h"

namespace skyloom {
namespace {

void Show(const MeshCommandHost& host, MeshShowing stage) {
  if (host.show) host.show(stage);
}

// Steps shared by both commands: read temp.obj, repaint, colour from the bare preview, cull.
// `standard` is Best's count of the standard pipeline's polygons when one was started.
Status ReadColourAndCull(const ColorSource& colors, const MeshCommandHost& host,
                         const std::filesystem::path& programFolder, MeshQuality quality,
                         std::future<StandardPolygons>* standard = nullptr) {
  Status read = ReadMeshFile(programFolder);
  Show(host, MeshShowing::kMeshRead);
  if (!read.ok()) return read;
  return ColorAndCullTables(colors, quality, standard);
}

}  // namespace

RunOutcome GenerateBtg(const ColorSource& colors, const MeshCommandHost& host,
                       const std::filesystem::path& programFolder, double vertexTarget,
                       FolderProcesses& processes, IfFolderBusy ifBusy, MeshQuality quality) {
  const FolderLockResult folder = LockProgramFolder(processes, programFolder, ifBusy, host.wait);
  if (folder.lock == nullptr) return folder.outcome;

  TokenList.tokenCount = 0;
  const bool best = quality == MeshQuality::kBest;
  std::optional<RgbImage> exportedPicture;  // Best: the grid picture the export sampled
  Status exported =
      best ? ExportColorMap(colors, programFolder, host.progress, &exportedPicture.emplace())
           : ExportHeightMap(colors, programFolder, host.progress);
  if (!exported.ok()) return RunOutcome::Failed(std::move(exported));

  // Best: the standard pipeline's polygons, which bound Best's, counted while the mesher runs.
  std::future<StandardPolygons> standard;
  if (best) standard = CountStandardPolygons(std::move(*exportedPicture), vertexTarget);
  RunOutcome run = RunMesherAndWait(*folder.lock, programFolder, vertexTarget, host.wait,
                                    best ? "temp.ppm" : "temp.pgm");
  if (!run.finished()) return run;

  Status read = ReadColourAndCull(colors, host, programFolder, quality, &standard);
  if (!read.ok()) return RunOutcome::Failed(std::move(read));
  Show(host, MeshShowing::kMeshColoured);
  Show(host, MeshShowing::kOverlay);
  return RunOutcome::Finished();
}

RunOutcome RedrawMesh(const ColorSource& colors, const MeshCommandHost& host,
                      const std::filesystem::path& programFolder, MeshQuality quality) {
  TokenList.tokenCount = 0;
  Status read = ReadColourAndCull(colors, host, programFolder, quality);
  if (!read.ok()) return RunOutcome::Failed(std::move(read));
  Show(host, MeshShowing::kOverlay);
  return RunOutcome::Finished();
}

}  // namespace skyloom
