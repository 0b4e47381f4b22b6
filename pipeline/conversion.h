// One picture to one BTG file without a window, the whole route in the order the window runs its
// commands: Load Image, Prepare Picture's Apply, Generate BTG (or the reading half of Redraw
// Mesh), the render of the mesh with its figures and files, and Save BTG As. Also the figures and
// files of a BTG file read back (--show).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mesh/folder_processes.h"
#include "mesh/status.h"
#include "pipeline/mesh_commands.h"
#include "pipeline/mesh_views.h"
#include "pipeline/table_coloring.h"
#include "prepare/prepare_settings.h"

namespace skyloom {

struct ConversionRequest {
  std::string picture;
  std::string output;  // used as given, no extension added
  double vertexTarget = 1000;
  bool redraw = false;  // read the temp.obj already in workFolder instead of running the mesher
  MeshQuality quality = MeshQuality::kStandard;
  std::filesystem::path workFolder;  // holds the work files, terra and waitmark.exe
  // The loaded picture is prepared with these steps before it is meshed, as the window's Apply
  // does; the prepared picture is written to savePrepared as a PNG when that is not empty.
  std::optional<PrepareSettings> prepare;
  std::string savePrepared;
  ViewFiles views;  // the render, heat map, game view and panorama, those asked for
};

// The saved mesh's counts, and how close its render comes to the picture.
struct ConvertedMesh {
  int vertexCount = 0;
  int faceCount = 0;
  double psnr = 0;   // of the saved mesh's render against the picture, in dB
  SeamFigures seam;  // of the render
  PoleFigures poles;
};

// Runs the whole conversion in this process with the mesher started through `processes`; `host`
// lends it progress lines and the wait's callbacks, whose cancelRequested also stops the load and
// the steps after the mesher. It uses the
// program-wide mesh tables, so one conversion runs at a time per process. A failure carries the
// message to print, and is bad input when the picture cannot be read; it leaves `output` as it
// was. Needs a QCoreApplication.
Result<ConvertedMesh> ConvertPicture(const ConversionRequest& request, const MeshCommandHost& host,
                                     FolderProcesses& processes);

// Where a conversion of a batch whose prepared pictures go to `folder` saves the one of the
// picture whose BTG file is `output`: `folder`/<output's name without extension>.png.
std::string PreparedPicturePath(const std::string& folder, const std::string& output);

// A BTG file read back (--show): its mesh rendered and measured, with a `picture` (a file name,
// may be empty) against that picture as it is shown in the preview.
struct ShownBtg {
  std::size_t vertexCount = 0;
  std::size_t faceCount = 0;
  std::size_t fileSize = 0;
  bool hasPicture = false;  // error holds the figures against the picture
  MeshFigures figures;
  std::vector<std::string> notes;  // the reader's notes on fields another tool filled
};

// Reads `btgFile`, loads `picture` when one is named, measures and writes `views`. A failure
// carries the message to print, and is bad input only when the picture cannot be read.
Result<ShownBtg> ShowBtgFile(const std::string& btgFile, const std::string& picture,
                             const ViewFiles& views);

}  // namespace skyloom
