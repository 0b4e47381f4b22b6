// Generate BTG and Redraw Mesh as pipelines of named steps.
#include "mesh/mesh_commands.h"

#include "mesh/coloring.h"
#include "mesh/mesh_reader.h"

namespace skyloom {
namespace {

// Steps shared by both commands: read temp.obj, repaint, colour from the bare preview, cull.
Status ReadColourAndCull(MeshCommandHost& host, const std::filesystem::path& programFolder) {
  Status read = ReadMeshFile(programFolder);
  host.RepaintWindowAndPreview();
  if (!read.ok()) return read;
  ColorVertices(host.Colors());
  CullBlackFaces();
  return Status::Ok();
}

}  // namespace

MeshCommandResult GenerateBtg(MeshCommandHost& host, const std::filesystem::path& programFolder,
                              double vertexTarget, FolderProcesses& processes,
                              IfFolderBusy ifBusy) {
  const WaitCallbacks wait = host.Wait();
  const FolderLockResult folder = LockProgramFolder(processes, programFolder, ifBusy, wait);
  if (folder.lock == nullptr) return {folder.status, folder.abandoned, folder.cancelled};

  TokenList.tokenCount = 0;
  Status exported = ExportHeightMap(host.Colors(), programFolder, host.Progress());
  if (!exported.ok()) return {exported};

  const MesherRunResult run = RunMesherAndWait(*folder.lock, programFolder, vertexTarget, wait);
  if (!run.status.ok() || run.abandoned || run.cancelled) {
    return {run.status, run.abandoned, run.cancelled};
  }

  Status read = ReadColourAndCull(host, programFolder);
  if (!read.ok()) return {read};
  host.RepaintPreview();
  host.DrawMeshOverlay();
  return {};
}

MeshCommandResult RedrawMesh(MeshCommandHost& host, const std::filesystem::path& programFolder) {
  TokenList.tokenCount = 0;
  Status read = ReadColourAndCull(host, programFolder);
  if (!read.ok()) return {read};
  host.DrawMeshOverlay();
  return {};
}

}  // namespace skyloom
