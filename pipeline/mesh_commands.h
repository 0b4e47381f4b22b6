// The steps of Generate BTG and Redraw Mesh, shared by the window and the batch program so that
// neither writes a step of its own.
#pragma once

#include <filesystem>
#include <functional>

#include "mesh/color_source.h"
#include "mesh/height_map.h"
#include "mesh/mesher_run.h"
#include "mesh/status.h"
#include "pipeline/table_coloring.h"

namespace skyloom {

// What a mesh command shows along the way, where there is a window: the mesh read (the window and
// then the preview repainted at once: the overlay goes), the mesh coloured and culled (the preview
// repainted at once), the mesh drawn over the preview.
enum class MeshShowing { kMeshRead, kMeshColoured, kOverlay };

// What a mesh command is lent by the program that runs it, all asked for on the command's thread.
struct MeshCommandHost {
  ExportProgress progress;
  // The callbacks of Generate BTG's waits, for the program folder and then for the mesher.
  WaitCallbacks wait;
  // Shows a stage; empty where nothing is shown.
  std::function<void(MeshShowing)> show;
};

// How a mesh command ends (a RunOutcome): finished; abandoned (the wait was given up, nothing was
// read); cancelled (the mesher was stopped, nothing was read); timed out or failed, with the
// message of the step that failed. A failed read leaves no mesh; every other end but finished
// leaves the mesh as it was.
//
// Generate BTG: take the program folder (waiting for another run, or failing, as `ifBusy` says);
// tokenCount = 0; export the height map of `colors`, the picture as stretched into the preview,
// bare of any overlay (Best: the colour map, and start counting the standard pipeline's polygons,
// see CountStandardPolygons); run the mesher and wait for it; read temp.obj; show kMeshRead;
// colour (Best: fit the colours) and cull; show kMeshColoured; show kOverlay. The folder is held
// until the command returns. A busy folder, a failed export or start, and a mesher run that did not
// write temp.obj anew end the command with the mesh untouched and nothing read.
RunOutcome GenerateBtg(const ColorSource& colors, const MeshCommandHost& host,
                       const std::filesystem::path& programFolder, double vertexTarget,
                       FolderProcesses& processes, IfFolderBusy ifBusy,
                       MeshQuality quality = MeshQuality::kStandard);

// The reading half of Redraw Mesh: tokenCount = 0; read temp.obj again; show kMeshRead; colour
// (Best: fit the colours) from `colors`, the picture shown now, and cull; show kOverlay.
// The window's no-mesh check comes before it.
RunOutcome RedrawMesh(const ColorSource& colors, const MeshCommandHost& host,
                      const std::filesystem::path& programFolder,
                      MeshQuality quality = MeshQuality::kStandard);

}  // namespace skyloom
