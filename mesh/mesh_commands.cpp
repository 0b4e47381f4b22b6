// Generate BTG and Redraw Mesh as pipelines of named steps.
#include "mesh/mesh_commands.h"

#include "mesh/color_map.h"
#include "mesh/coloring.h"
#include "mesh/fitted_coloring.h"
#include "mesh/mesh_reader.h"

namespace skyloom {
namespace {

// Steps shared by both commands: read temp.obj, repaint, colour from the bare preview, cull.
Status ReadColourAndCull(MeshCommandHost& host, const std::filesystem::path& programFolder,
                         MeshQuality quality) {
  // On failure ReadMeshFile leaves both counts at 0, so the repaint still runs and shows no mesh
  // before the error is returned.
  Status read = ReadMeshFile(programFolder);
  host.RepaintWindowAndPreview();
  if (!read.ok()) return read;
  if (quality == MeshQuality::kBest) {
    FitColorVertices(host.Colors());
  } else {
    ColorVertices(host.Colors());
  }
  // Culling runs after colouring, so faces are judged on the colours just sampled from the
  // preview.
  CullBlackFaces();
  return Status::Ok();
}

}  // namespace

MeshCommandResult GenerateBtg(MeshCommandHost& host, const std::filesystem::path& programFolder,
                              double vertexTarget, const CommandFileStarter& starter,
                              MeshQuality quality) {
  TokenList.tokenCount = 0;
  const bool best = quality == MeshQuality::kBest;
  // The map file written here must be the one the mesher is told to read: temp.ppm for best
  // quality, temp.pgm otherwise.
  Status exported = best ? ExportColorMap(host.Colors(), programFolder, host.Progress())
                         : ExportHeightMap(host.Colors(), programFolder, host.Progress());
  if (!exported.ok()) return {exported, false};

  MesherRunResult run = RunMesherAndWait(programFolder, vertexTarget, starter, host.Wait(),
                                         best ? "temp.ppm" : "temp.pgm");
  // An abandoned wait stops here without reading temp.obj; its flag is passed to the caller beside
  // the status.
  if (!run.status.ok() || run.abandoned) return {run.status, run.abandoned};

  Status read = ReadColourAndCull(host, programFolder, quality);
  if (!read.ok()) return {read, false};
  host.RepaintPreview();
  // The overlay is drawn after the repaint so that it sits on top of the preview.
  host.DrawMeshOverlay();
  return {};
}

MeshCommandResult RedrawMesh(MeshCommandHost& host, const std::filesystem::path& programFolder,
                             MeshQuality quality) {
  TokenList.tokenCount = 0;
  Status read = ReadColourAndCull(host, programFolder, quality);
  if (!read.ok()) return {read, false};
  host.DrawMeshOverlay();
  return {};
}

}  // namespace skyloom
