// One picture to one BTG file, the steps of the window's commands without the window.
#include "batch/convert.h"

#include <QImage>
#include <chrono>
#include <string>

#include "batch/batch_host.h"
#include "batch/interrupt_watch.h"
#include "batch/render_output.h"
#include "mesh/mesh_tables.h"
#include "mesh/plain_mesh.h"
#include "pipeline/btg_files.h"
#include "pipeline/mesh_commands.h"
#include "platform/command_file.h"
#include "platform/picture_file.h"
#include "platform/picture_image.h"
#include "platform/preview_raster.h"
#include "platform/raster_image.h"
#include "prepare/prepare_picture.h"

namespace skyloom {
namespace {

// A conversion stopped by a signal after the mesher had ended: nothing is written after it.
constexpr char kInterrupted[] = "Interrupted: nothing was saved.";

// A picture that cannot be read or held: the message, then on a line of its own the file and why.
Status NotAValidImage(const Status& failure) {
  if (!failure.badInput()) return failure;
  return Status::BadInput(" Not a valid image file \n" + failure.message());
}

// Load Image's reading half: stops at an interrupt.
Status LoadBatchPicture(const std::string& file, QImage* picture) {
  return NotAValidImage(LoadPicture(file, picture, kWholeDecodeBytes,
                                    [] { return InterruptWatch::Received() != 0; }));
}

// Load Image's showing half: `picture`, read from `file`, into `preview`.
Status ShowInPreview(const std::string& file, const QImage& picture, PreviewRaster* preview) {
  if (preview->SetPicture(picture)) return Status::Ok();
  return NotAValidImage(PictureTooLargeForMemory(file, picture.size()));
}

}  // namespace

Status LoadPreview(const std::string& file, PreviewRaster* preview) {
  QImage picture;
  if (const Status loaded = LoadBatchPicture(file, &picture); !loaded.ok()) return loaded;
  return ShowInPreview(file, picture, preview);
}

Result<ConvertedMesh> ConvertPicture(const ConversionRequest& request) {
  // Load Image.
  QImage picture;
  if (const Status loaded = LoadBatchPicture(request.picture, &picture); !loaded.ok())
    return loaded;
  // Prepare Picture's Apply, and the prepared picture saved: before anything is meshed, so a
  // PNG that cannot be written leaves the output as it was.
  if (request.prepare) {
    const Result<PreparedPicture> prepared = PreparePicture(PictureOf(picture), *request.prepare);
    if (!prepared.ok()) return prepared.status();
    picture = QImageOf(prepared->picture);
    if (!request.savePrepared.empty()) {
      const Status saved = SaveImagePng(picture, request.savePrepared);
      if (!saved.ok())
        return Status::Error("Could not save the prepared picture: " + saved.message());
    }
  }
  PreviewRaster preview;
  if (const Status held = ShowInPreview(request.picture, picture, &preview); !held.ok())
    return held;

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
  if (InterruptWatch::Received() != 0) return Status::Error(kInterrupted);

  // The render against the picture, and its files: before the save, so that a render file that
  // cannot be written leaves the output as it was.
  const RgbImage shown = RgbImageOf(preview.raster());
  RenderFigures figures;
  const Status rendered =
      RenderAndMeasure(CopyMeshTables(), &shown,
                       {request.renderPng, request.errorsPng, request.sphereFiles}, &figures);
  if (!rendered.ok()) return rendered;

  // Save BTG As.
  if (InterruptWatch::Received() != 0) return Status::Error(kInterrupted);
  const Status saved = SaveBtgFile(request.output);
  if (!saved.ok()) return Status::Error(" Could not save the BTG file: " + saved.message());

  // BTG Mesh Properties.
  return ConvertedMesh{Mesh().vertexCount, Mesh().faceCount, figures.error.psnr, figures.seam,
                       figures.poles};
}

}  // namespace skyloom
