// The steps of Generate BTG and Redraw Mesh, shared by the window and the batch program so that
// neither writes a step of its own.
#pragma once

#include <filesystem>

#include "mesh/color_source.h"
#include "mesh/height_map.h"
#include "mesh/mesher_run.h"
#include "mesh/status.h"
#include "pipeline/table_coloring.h"

namespace skyloom {

// What a mesh command needs from the program that runs it.
class MeshCommandHost {
 public:
  virtual ~MeshCommandHost() = default;
  // The picture as stretched into the preview, bare of any overlay.
  virtual const ColorSource& Colors() const = 0;
  virtual ExportProgress Progress() = 0;
  // The callbacks of Generate BTG's waits, for the program folder and then for the mesher;
  // asked for once, before the folder is taken.
  virtual WaitCallbacks Wait() = 0;
  // Repaints the main window and then the preview at once (the overlay goes).
  virtual void RepaintWindowAndPreview() = 0;
  // Repaints the preview at once (the overlay goes).
  virtual void RepaintPreview() = 0;
  virtual void DrawMeshOverlay() = 0;
};

// How a mesh command ends (a RunOutcome): finished; abandoned (the wait was given up, nothing was
// read); cancelled (the mesher was stopped, nothing was read); timed out or failed, with the
// message of the step that failed. A failed read leaves no mesh; every other end but finished
// leaves the mesh as it was.
//
// Generate BTG: take the program folder (waiting for another run, or failing, as `ifBusy` says);
// tokenCount = 0; export the height map (Best: the colour map, and start counting the standard
// pipeline's polygons, see CountStandardPolygons); run the mesher and wait for it;
// read temp.obj; repaint window and preview; colour (Best: fit the colours) and cull; repaint the
// preview; draw the overlay. The folder is held until the command returns. A busy folder, a failed
// export or start, and a mesher run that did not write temp.obj anew end the command with the mesh
// untouched and nothing read.
RunOutcome GenerateBtg(MeshCommandHost& host, const std::filesystem::path& programFolder,
                       double vertexTarget, FolderProcesses& processes, IfFolderBusy ifBusy,
                       MeshQuality quality = MeshQuality::kStandard);

// The reading half of Redraw Mesh: tokenCount = 0; read temp.obj again; repaint window and
// preview; colour (Best: fit the colours) from the picture shown now and cull; draw the overlay.
// The window's no-mesh check comes before it.
RunOutcome RedrawMesh(MeshCommandHost& host, const std::filesystem::path& programFolder,
                      MeshQuality quality = MeshQuality::kStandard);

}  // namespace skyloom
