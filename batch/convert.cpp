// One picture to one BTG file, the steps of the window's commands without the window.
#include "batch/convert.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <string>

#include "batch/batch_host.h"
#include "batch/exit_codes.h"
#include "btg/btg_writer.h"
#include "mesh/mesh_commands.h"
#include "mesh/mesh_tables.h"
#include "platform/command_file.h"
#include "platform/preview_raster.h"

namespace skyloom {
namespace {

Conversion Failed(int exitCode, std::string message) {
  Conversion conversion;
  conversion.exitCode = exitCode;
  conversion.message = std::move(message);
  return conversion;
}

}  // namespace

Conversion ConvertPicture(const ConversionRequest& request) {
  // Load Image.
  QImage picture;
  if (!LoadPicture(QString::fromStdString(request.picture), &picture).ok()) {
    return Failed(kExitUsage, " Not a valid image file ");
  }
  const PreviewRaster preview(picture);

  // Generate BTG, or the reading half of Redraw Mesh.
  BatchHost host(preview, request.showProgress, std::chrono::seconds(request.timeoutSeconds));
  const MeshQuality quality = request.bestQuality ? MeshQuality::kBest : MeshQuality::kStandard;
  const MeshCommandResult result =
      request.redraw
          ? RedrawMesh(host, request.workFolder, quality)
          : GenerateBtg(host, request.workFolder, request.vertexTarget, SystemProcesses(),
                        IfFolderBusy::kWait, quality);
  if (!result.status.ok()) return Failed(kExitFailure, result.status.message());

  // Save BTG As.
  if (!HasMesh()) return Failed(kExitFailure, " No Mesh to save ");
  const Status saved = WriteBtgFile(request.output);
  if (!saved.ok()) return Failed(kExitFailure, " Could not save the BTG file: " + saved.message());

  // BTG Mesh Properties.
  Conversion conversion;
  conversion.vertexCount = Mesh().vertexCount;
  conversion.faceCount = Mesh().faceCount;
  return conversion;
}

}  // namespace skyloom
