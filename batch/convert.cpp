// One picture to one BTG file, the steps of the window's commands without the window.
#include "batch/convert.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <string>

#include "batch/batch_host.h"
#include "batch/render_output.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/btg_files.h"
#include "pipeline/mesh_commands.h"
#include "platform/command_file.h"
#include "platform/preview_raster.h"
#include "platform/raster_image.h"

namespace skyloom {

Result<ConvertedMesh> ConvertPicture(const ConversionRequest& request) {
  // Load Image.
  QImage picture;
  if (const Status loaded = LoadPicture(QString::fromStdString(request.picture), &picture);
      !loaded.ok()) {
    // The message, then on a line of its own the file and why it could not be read.
    return Status::BadInput(" Not a valid image file \n" + loaded.message());
  }
  const PreviewRaster preview(picture);

  // Generate BTG, or the reading half of Redraw Mesh.
  BatchHost host(preview, request.showProgress, std::chrono::seconds(request.timeoutSeconds));
  const MeshQuality quality = request.bestQuality ? MeshQuality::kBest : MeshQuality::kStandard;
  const RunOutcome result = request.redraw
                                ? RedrawMesh(host, request.workFolder, quality)
                                : GenerateBtg(host, request.workFolder, request.vertexTarget,
                                              SystemProcesses(), IfFolderBusy::kWait, quality);
  if (!result.status.ok()) return result.status;
  if (result.end == RunEnd::kCancelled) {
    return Status::Error("Interrupted: the mesher was stopped.");
  }

  if (!HasMesh()) return Status::Error(" No Mesh to save ");

  // The render against the picture, and its files: before the save, so that a render file that
  // cannot be written leaves the output as it was.
  const RgbImage shown = RgbImageOf(preview.raster());
  ErrorFigures figures;
  const Status rendered =
      RenderAndMeasure(CopyMeshTables(), &shown, {request.renderPng, request.errorsPng}, &figures);
  if (!rendered.ok()) return rendered;

  // Save BTG As.
  const Status saved = SaveBtgFile(request.output);
  if (!saved.ok()) return Status::Error(" Could not save the BTG file: " + saved.message());

  // BTG Mesh Properties.
  return ConvertedMesh{Mesh().vertexCount, Mesh().faceCount, figures.psnr};
}

}  // namespace skyloom
